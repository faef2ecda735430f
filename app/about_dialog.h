#ifndef ORVANE_APP_ABOUT_DIALOG_H
#define ORVANE_APP_ABOUT_DIALOG_H

#include <QDateTime>
#include <QDialog>

#include <memory>

class Ui_AboutDialog;
class UpgradeDialog;

// The program's name, version, bit width and build stamp, with an Upgrade button
// that runs a visible update check. restartRequired() comes from that check.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    UpgradeDialog *upgradeDialog() const { return m_upgrade; }

    // The build stamp from the compiler's date ("Mmm dd yyyy", a blank before a
    // day below 10) and time ("hh:mm:ss") texts.
    static QDateTime buildStamp(const char *date, const char *time);

signals:
    void restartRequired();

private slots:
    void on_btn_upgrade_clicked();

private:
    std::unique_ptr<Ui_AboutDialog> ui;
    UpgradeDialog *m_upgrade;
};

#endif
