/*
 * Fills an icon list with three entries and ties it to a stack of pages, so that the row of the
 * chosen entry is the index of the page shown. The constructor sets up the list, works out its
 * width and makes the connections; from then on changePage follows the list's current item. A
 * style sheet change announced by the configuration page is passed on as the dialog's own signal.
 * The close button only hides the dialog, so its pages and the chosen row live on.
 */
#include "app/preferences_dialog.h"

#include "app/configuration_widget.h"
#include "app/export_widget.h"
#include "app/kml_output_widget.h"

#include "ui_preferences_dialog.h"

#include <QIcon>
#include <QLayout>
#include <QListWidget>
#include <QListWidgetItem>
#include <QStyle>

PreferencesDialog::PreferencesDialog(QWidget *parent) : QDialog(parent), ui(new Ui_PreferencesDialog())
{
    ui->setupUi(this);
    QListWidget *list = ui->contentsWidget;
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(96, 84));
    list->setMovement(QListView::Static);
    list->setSpacing(12);
    // The order must match the order of the pages in pagesWidget, because changePage uses the row
    // number as the page index.
    const struct {
        const char *icon;
        const char *text;
    } pages[] = {{":/icons/config.png", "Configuration"},
                 {":/icons/kml_output.png", "KML output"},
                 {":/icons/export_settings.png", "Export settings"}};
    for (const auto &p : pages) {
        auto *item = new QListWidgetItem(QIcon(QString::fromLatin1(p.icon)), tr(p.text), list);
        item->setTextAlignment(Qt::AlignHCenter);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    // Wide enough for the longest caption under its icon, never cut.
    int itemWidth = list->iconSize().width();
    // A caption 120 pixels wide asks for 128, which beats the icon's 96; a short caption leaves
    // the icon's width in force.
    for (int i = 0; i < list->count(); ++i)
        itemWidth = qMax(itemWidth, list->fontMetrics().horizontalAdvance(list->item(i)->text()) + 8);
    const int listWidth = itemWidth + 2 * list->spacing() + 2 * list->frameWidth() +
                          list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMinimumWidth(listWidth);
    // Taking listWidth into the maximum keeps it from falling below the minimum set just above.
    list->setMaximumWidth(qMax(128, listWidth));
    // The dialog is never smaller than what its pages need: none is drawn cut.
    layout()->setSizeConstraint(QLayout::SetMinimumSize);
    connect(list, &QListWidget::currentItemChanged, this, &PreferencesDialog::changePage);
    connect(ui->configuration_widget, &ConfigurationWidget::stylesheetChanged, this,
            &PreferencesDialog::stylesheetChanged);
    // The list would pick its first item on taking the focus; the first show
    // stays on the stack's own page with no item chosen.
    ui->btn_close->setFocus();
}

PreferencesDialog::~PreferencesDialog() = default;

ConfigurationWidget *PreferencesDialog::configurationPage() const { return ui->configuration_widget; }

KmlOutputWidget *PreferencesDialog::kmlPage() const { return ui->kml_widget; }

ExportWidget *PreferencesDialog::exportPage() const { return ui->export_settings; }

void PreferencesDialog::changePage(QListWidgetItem *current, QListWidgetItem *previous)
{
    // The list reports a null current item when it loses its choice; the page of the previous item
    // then stays up.
    QListWidgetItem *item = current ? current : previous;
    if (!item) return;
    ui->pagesWidget->setCurrentIndex(ui->contentsWidget->row(item));
}

void PreferencesDialog::on_btn_close_clicked() { hide(); }

void PreferencesDialog::showEvent(QShowEvent *) {}
