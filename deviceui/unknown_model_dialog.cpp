#include "deviceui/unknown_model_dialog.h"

#include "ui_unknown_model_dialog.h"

namespace {

struct Model {
    const char *name;
    const char *prefix;
};

const Model kModels[] = {
    {"HZ-4", "6000"}, {"QX-03", "5000"}, {"BW-21", "4000"}, {"BW-30x series", "2000"},
    {"VN-3", "7000"}, {"VN-12", "1000"}, {"VN-20", "8000"},
};

const int kUnitPos = 4;
const int kUnitLen = 4;
const int kSerialLen = 8;

} // namespace

UnknownModelDialog::UnknownModelDialog(QString serial, QWidget *parent)
    : QDialog(parent), ui(new Ui_UnknownModelDialog()), m_serial(std::move(serial)),
      m_new_serial(QStringLiteral("XXXXXXXX"))
{
    ui->setupUi(this);
    setWindowTitle(tr("Set model and serial number"));
    // Write follows the text's length, also for this first text.
    on_edit_serial_number_textChanged(ui->edit_serial_number->text());
    ui->edit_serial_number->setText(m_serial.mid(kUnitPos));
    for (const Model &m : kModels) ui->combo_box_models->addItem(QString::fromLatin1(m.name));
}

UnknownModelDialog::~UnknownModelDialog() { delete ui; }

QString UnknownModelDialog::prefixOf(const QString &model)
{
    for (const Model &m : kModels) {
        if (model == QLatin1String(m.name)) return QString::fromLatin1(m.prefix);
    }
    return QStringLiteral("XXXX");
}

void UnknownModelDialog::on_edit_serial_number_textChanged(QString text)
{
    ui->write_btn->setEnabled(text.size() == kUnitLen);
}

void UnknownModelDialog::on_write_btn_clicked(bool)
{
    m_new_serial = prefixOf(ui->combo_box_models->currentText()) + ui->edit_serial_number->text();
    if (m_new_serial.size() == kSerialLen) accept();
    else reject();
}

void UnknownModelDialog::on_cancel_btn_clicked(bool) { reject(); }
