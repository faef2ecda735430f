/*
 * Moves the preferences between the page's controls, the program settings and scale_factor.ini.
 * Each show event runs loadSettings(), which drops edits that were not saved; saveSettings()
 * writes the controls back, applies the theme at once and asks for a restart. The data folder may
 * be stored with environment names in it, so the page displays and compares its resolved form.
 * startScaleFactor() is static and needs no page object.
 */
#include "app/configuration_widget.h"

#include "app/download_manager.h"
#include "app/passphrase.h"
#include "app/permissions.h"
#include "app/session_settings.h"
#include "app/string_utils.h"
#include "app/stylesheets.h"
#include "spectrum/program_settings.h"

#include "ui_configuration_widget.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QShowEvent>

namespace {

// The position in this list is the number stored as Colors/ColorTheme and handed to
// setStylesheets(), so a new order would change the meaning of stored settings.
const char *const kThemes[] = {"None", "Dark and orange theme", "Material blue theme", "Dark and blue theme",
                               "Light theme"};

QString storedDataDir()
{
    QString dir = ProgramSettings().value(QStringLiteral("Application/DataDir"), QString()).toString();
    resolveEnv(dir);
    return dir;
}

} // namespace

ConfigurationWidget::ConfigurationWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui_ConfigurationWidget()), m_stylesheets(new Stylesheets(this))
{
    ui->setupUi(this);
    for (const char *t : kThemes) ui->comboBox->addItem(tr(t));
    // toggled() fires only on a change, so loadSettings() also sets the enabled state itself.
    connect(ui->radioButton_custom, &QRadioButton::toggled, ui->data_dir_path, &QWidget::setEnabled);
    connect(ui->radioButton_custom, &QRadioButton::toggled, ui->btn_browse_dir, &QWidget::setEnabled);
}

ConfigurationWidget::~ConfigurationWidget() = default;

// Built from the current directory on each call, so a change of directory in between leads to
// another file.
QString ConfigurationWidget::scaleFactorFile() { return QDir::current().filePath(QStringLiteral("scale_factor.ini")); }

int ConfigurationWidget::startScaleFactor(QString *note)
{
    if (note) note->clear();
    const QVariant stored = QSettings(scaleFactorFile(), QSettings::IniFormat).value(QStringLiteral("ScaleFactor"));
    // A missing file or key is the normal first start: 100 without a note.
    if (!stored.isValid()) return MIN_SCALE;
    bool ok = false;
    // Text that is no number leaves ok false and takes the same path as a value out of range, note
    // included.
    const int value = stored.toInt(&ok);
    // A scale far outside makes a window too large to draw.
    if (ok && value >= MIN_SCALE && value <= MAX_SCALE) return value;
    if (note)
        *note = QStringLiteral("ScaleFactor '%1' in %2 is outside %3 to %4; %3 is used.\n")
                    .arg(stored.toString(), scaleFactorFile())
                    .arg(MIN_SCALE)
                    .arg(MAX_SCALE);
    return MIN_SCALE;
}

void ConfigurationWidget::showEvent(QShowEvent *event)
{
    loadSettings();
    QWidget::showEvent(event);
}

void ConfigurationWidget::loadSettings()
{
    ProgramSettings settings;
    const int theme = settings.value(QStringLiteral("Colors/ColorTheme"), 0).toInt();
    // A stored number outside the list, such as 9 or -1, shows the first theme.
    ui->comboBox->setCurrentIndex(theme >= 0 && theme < ui->comboBox->count() ? theme : 0);

    QSettings scale(scaleFactorFile(), QSettings::IniFormat);
    ui->spinBox->setValue(scale.value(QStringLiteral("ScaleFactor"), 100).toInt());

    settings.beginGroup(QStringLiteral("Application"));
    ui->combobox_update->setCurrentIndex(settings.value(QStringLiteral("AutoUpdate"), 0).toInt() != 0 ? 1 : 0);
    ui->edit_web_source->setText(webSource());
    QString dataDir = settings.value(QStringLiteral("DataDir"), QString()).toString();
    settings.endGroup();
    // An empty folder stands for the current directory; saveSettings() writes it that way.
    if (!dataDir.isEmpty()) {
        ui->radioButton_custom->setChecked(true);
        ui->data_dir_path->setText(resolveEnv(dataDir));
        ui->data_dir_path->setEnabled(true);
        ui->btn_browse_dir->setEnabled(true);
    } else {
        ui->radioButton_current->setChecked(true);
        ui->data_dir_path->clear();
        ui->data_dir_path->setEnabled(false);
        ui->btn_browse_dir->setEnabled(false);
    }

    ui->current_privileges->setText(Permissions::displayName(
        SessionSettings::value(QString::fromLatin1(Permissions::SESSION_KEY), 1).toInt()));
}

void ConfigurationWidget::saveSettings()
{
    ProgramSettings settings;
    const int theme = ui->comboBox->currentIndex();
    settings.setValue(QStringLiteral("Colors/ColorTheme"), theme);
    m_stylesheets->setStylesheets(theme);

    // A stored folder with %NAME% parts stays as it is while the operator leaves
    // the folder it stands for unchanged.
    if (ui->radioButton_custom->isChecked()) {
        // The field holds the resolved path, so the stored one is resolved before the comparison.
        // A folder chosen with Browse is already stored and compares equal.
        if (storedDataDir() != ui->data_dir_path->text())
            settings.setValue(QStringLiteral("Application/DataDir"), ui->data_dir_path->text());
    } else {
        settings.setValue(QStringLiteral("Application/DataDir"), QString());
    }

    // The result is kept and reported only at the end, so a failure here does not stop the other
    // settings from being written.
    const bool modeStored = Passphrase::persistMode();

    settings.setValue(QStringLiteral("Application/WebSource"), ui->edit_web_source->text());
    settings.setValue(QStringLiteral("Application/AutoUpdate"), ui->combobox_update->currentIndex());
    // Written out now, before the operator is told to restart.
    settings.sync();

    QSettings scale(scaleFactorFile(), QSettings::IniFormat);
    scale.setValue(QStringLiteral("ScaleFactor"), ui->spinBox->value());
    scale.sync();

    emit stylesheetChanged();
    if (!modeStored)
        QMessageBox::warning(this, tr("System"), tr("The user mode could not be stored for the next start."));
    QMessageBox::warning(this, tr("System"), tr("The application needs to restart to use a new settings."));
}

void ConfigurationWidget::on_btn_set_settings_clicked() { saveSettings(); }

void ConfigurationWidget::on_btn_unlock_mode_clicked()
{
    const QString phrase = ui->new_passphrase->text();
    // Cleared before the phrase is tried, so it does not stay on the page whatever the result.
    ui->new_passphrase->clear();
    const int mode = Passphrase::unlock(phrase);
    // Mode 0 means the phrase unlocked nothing, and the displayed mode stays.
    if (mode != 0) ui->current_privileges->setText(Permissions::displayName(mode));
}

void ConfigurationWidget::on_btn_browse_dir_clicked()
{
    const QString dir = QFileDialog::getExistingDirectory(this, tr("Select a directory for application data"),
                                                          storedDataDir(), QFileDialog::ShowDirsOnly);
    // An empty name means the operator cancelled; the stored folder is kept.
    if (dir.isEmpty()) return;
    ui->data_dir_path->setText(dir);
    ProgramSettings().setValue(QStringLiteral("Application/DataDir"), dir);
}
