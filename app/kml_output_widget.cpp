#include "app/kml_output_widget.h"

#include "spectrum/program_settings.h"

#include "ui_kml_output_widget.h"

#include <QBrush>
#include <QColorDialog>
#include <QHeaderView>
#include <QShowEvent>
#include <QStyle>
#include <QTableWidgetItem>

#include <cmath>

namespace {

const char *const kGroup = "hz8-kml";
const int kDefaultOpacity = 100;

// The colour cell is recoloured through the chooser, never typed into.
QTableWidgetItem *colorItem(const QColor &color)
{
    auto *item = new QTableWidgetItem(QString());
    item->setBackground(QBrush(color));
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

KmlOutputWidget::KmlOutputWidget(QWidget *parent) : QWidget(parent), ui(new Ui_KmlOutputWidget())
{
    ui->setupUi(this);
    connect(ui->tableWidget, &QTableWidget::cellClicked, this, &KmlOutputWidget::cellClick);
    // Headers shown whole: every column as wide as its caption, and the table
    // as wide as its columns.
    QHeaderView *header = ui->tableWidget->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    int columns = 0;
    for (int i = 0; i < header->count(); ++i) columns += header->sectionSizeHint(i);
    ui->tableWidget->setMinimumWidth(columns + ui->tableWidget->verticalHeader()->sizeHint().width() +
                                     2 * ui->tableWidget->frameWidth() +
                                     style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ui->tableWidget));
}

KmlOutputWidget::~KmlOutputWidget() = default;

void KmlOutputWidget::showEvent(QShowEvent *event)
{
    loadSettings();
    QWidget::showEvent(event);
}

void KmlOutputWidget::appendRow(const QColor &color, const QString &min, const QString &max, bool counts)
{
    const int row = ui->tableWidget->rowCount();
    ui->tableWidget->insertRow(row);
    ui->tableWidget->setItem(row, 0, colorItem(color));
    if (counts) {
        ui->tableWidget->setItem(row, 1, new QTableWidgetItem(min));
        ui->tableWidget->setItem(row, 2, new QTableWidgetItem(max));
    }
}

void KmlOutputWidget::loadSettings()
{
    ui->tableWidget->setRowCount(0);
    ui->labelCaption->setText(QStringLiteral("%1 - %2").arg(QStringLiteral("HZ-8(BW-73)"), tr("Survey export")));
    ui->spinBox->setValue(storedOpacity());
    for (const KmlColorClass &c : storedClasses())
        appendRow(c.color, QString::number(c.min), QString::number(c.max), true);
}

void KmlOutputWidget::saveSettings()
{
    ProgramSettings s;
    s.beginGroup(QLatin1String(kGroup));
    s.setValue(QStringLiteral("opacity"), ui->spinBox->value());
    const int rows = ui->tableWidget->rowCount();
    s.beginWriteArray(QStringLiteral("colors"), rows);
    for (int r = 0; r < rows; ++r) {
        s.setArrayIndex(r);
        const QTableWidgetItem *color = ui->tableWidget->item(r, 0);
        const QTableWidgetItem *min = ui->tableWidget->item(r, 1);
        const QTableWidgetItem *max = ui->tableWidget->item(r, 2);
        s.setValue(QStringLiteral("color"), color ? color->background().color() : QColor(Qt::white));
        s.setValue(QStringLiteral("min"), min ? min->text().toInt() : 0);
        s.setValue(QStringLiteral("max"), max ? max->text().toInt() : 0);
    }
    s.endArray();
}

void KmlOutputWidget::cellClick(int row, int column)
{
    if (column != 0) return;
    QTableWidgetItem *item = ui->tableWidget->item(row, 0);
    if (!item) return;
    const QColor chosen = QColorDialog::getColor(item->background().color(), this, tr("Choose color"));
    if (chosen.isValid()) item->setBackground(QBrush(chosen));
}

void KmlOutputWidget::on_btn_add_clicked() { appendRow(QColor(Qt::black), QString(), QString(), false); }

void KmlOutputWidget::on_btn_delete_clicked()
{
    const int row = ui->tableWidget->currentRow();
    if (row >= 0) ui->tableWidget->removeRow(row);
}

void KmlOutputWidget::on_btn_kml_save_clicked() { saveSettings(); }

int KmlOutputWidget::storedOpacity()
{
    ProgramSettings s;
    s.beginGroup(QLatin1String(kGroup));
    return qBound(0, s.value(QStringLiteral("opacity"), kDefaultOpacity).toInt(), 100);
}

QVector<KmlColorClass> KmlOutputWidget::storedClasses()
{
    ProgramSettings s;
    s.beginGroup(QLatin1String(kGroup));
    QVector<KmlColorClass> classes;
    const int n = s.beginReadArray(QStringLiteral("colors"));
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        KmlColorClass c;
        c.color = s.value(QStringLiteral("color"), QColor(Qt::white)).value<QColor>();
        if (!c.color.isValid()) c.color = Qt::white;
        c.min = s.value(QStringLiteral("min"), 0).toInt();
        c.max = s.value(QStringLiteral("max"), 0).toInt();
        classes.append(c);
    }
    s.endArray();
    return classes;
}

int KmlOutputWidget::alphaOf(int opacity)
{
    return static_cast<int>(std::lround(qBound(0, opacity, 100) * 255.0 / 100.0));
}

int KmlOutputWidget::classOf(const QVector<KmlColorClass> &classes, int value)
{
    for (int i = 0; i < classes.size(); ++i) {
        if (classes[i].min <= value && value <= classes[i].max) return i;
    }
    return -1;
}
