#include "app/export_widget.h"

#include "spectrum/program_settings.h"

#include "ui_export_widget.h"

#include <QShowEvent>

namespace {

const char *const kGroup = "Application/Export";
const char *const kDelimiter = "Delimiter";
const char *const kDateFormat = "Date format";

// Any non-zero value means the second choice.
int storedChoice(const char *key)
{
    ProgramSettings s;
    s.beginGroup(QLatin1String(kGroup));
    return s.value(QLatin1String(key), 0).toInt() != 0 ? 1 : 0;
}

} // namespace

ExportWidget::ExportWidget(QWidget *parent) : QWidget(parent), ui(new Ui_ExportWidget())
{
    ui->setupUi(this);
}

ExportWidget::~ExportWidget() = default;

void ExportWidget::showEvent(QShowEvent *event)
{
    loadSettings();
    QWidget::showEvent(event);
}

void ExportWidget::loadSettings()
{
    ui->comboBox_delimiter->setCurrentIndex(storedChoice(kDelimiter));
    ui->comboBox_date->setCurrentIndex(storedChoice(kDateFormat));
}

void ExportWidget::saveSettings()
{
    ProgramSettings s;
    s.beginGroup(QLatin1String(kGroup));
    s.setValue(QLatin1String(kDelimiter), ui->comboBox_delimiter->currentIndex());
    s.setValue(QLatin1String(kDateFormat), ui->comboBox_date->currentIndex());
}

void ExportWidget::on_btn_set_clicked() { saveSettings(); }

QChar ExportWidget::delimiter() { return storedChoice(kDelimiter) ? QLatin1Char(',') : QLatin1Char(';'); }

QString ExportWidget::dateFormat()
{
    return storedChoice(kDateFormat) ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("MM/dd/yyyy");
}
