/*
 * Shows the version and build time and passes on the restart request of the UpgradeDialog that the
 * constructor creates and the button runs.
 */
#include "app/about_dialog.h"

#include "app/upgrade_dialog.h"
#include "app/version.h"

#include "ui_about_dialog.h"

#include <QLocale>

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent), ui(new Ui_AboutDialog)
{
    ui->setupUi(this);
    m_upgrade = new UpgradeDialog(this);

    ui->version_text->setText(QStringLiteral("%1 %2-bit").arg(QLatin1String(orvaneVersion())).arg(64));
    ui->version_text->setCursorPosition(0);
    ui->date_text->setText(buildStamp(__DATE__, __TIME__).toString());
    ui->date_text->setCursorPosition(0);

    connect(m_upgrade, &UpgradeDialog::restartRequired, this, &AboutDialog::restartRequired);
}

AboutDialog::~AboutDialog() = default;

QDateTime AboutDialog::buildStamp(const char *date, const char *time)
{
    // Reduces the double blank of "Mmm  5 yyyy" to one, as the format below expects.
    const QString day = QString::fromLatin1(date).simplified();
    // The compiler writes English month names, so the system locale must not be used.
    const QDate d = QLocale(QLocale::English).toDate(day, QStringLiteral("MMM d yyyy"));
    const QTime t = QTime::fromString(QString::fromLatin1(time), QStringLiteral("hh:mm:ss"));
    return QDateTime(d, t);
}

void AboutDialog::on_btn_upgrade_clicked()
{
    m_upgrade->setHide(false);
    m_upgrade->execute();
    m_upgrade->setFocus();
}
