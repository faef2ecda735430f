#ifndef ORVANE_APP_PREFERENCES_DIALOG_H
#define ORVANE_APP_PREFERENCES_DIALOG_H

#include <QDialog>

#include <memory>

class ConfigurationWidget;
class ExportWidget;
class KmlOutputWidget;
class QListWidgetItem;
class Ui_PreferencesDialog;

// The program preferences: "Configuration", "KML output" and "Export settings",
// chosen from an icon list. Each page stores its own settings with its own
// button; the dialog keeps whichever page was shown last.
class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesDialog(QWidget *parent = nullptr);
    ~PreferencesDialog() override;

    ConfigurationWidget *configurationPage() const;
    KmlOutputWidget *kmlPage() const;
    ExportWidget *exportPage() const;

signals:
    void stylesheetChanged();

public slots:
    void changePage(QListWidgetItem *current, QListWidgetItem *previous);

private slots:
    void on_btn_close_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui_PreferencesDialog> ui;
};

#endif
