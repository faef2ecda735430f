#ifndef ORVANE_APP_CONFIGURATION_WIDGET_H
#define ORVANE_APP_CONFIGURATION_WIDGET_H

#include <QWidget>

#include <memory>

class Stylesheets;
class Ui_ConfigurationWidget;

// The "Configuration" page of the preferences: colour theme, display scale
// (scale_factor.ini in the current directory), program update source and
// automatic check, data directory and user mode. It reloads its fields whenever
// it is shown and writes them only on "Set settings" ("Browse" stores a chosen
// data directory at once).
class ConfigurationWidget : public QWidget {
    Q_OBJECT
public:
    explicit ConfigurationWidget(QWidget *parent = nullptr);
    ~ConfigurationWidget() override;

    void loadSettings();
    void saveSettings();

    // The display-scale file, in the current directory.
    static QString scaleFactorFile();
    // The display scale to start with, in percent: "ScaleFactor" of that file
    // when it lies within 100 to 300 (the page's range), else 100. For a value
    // outside, `note` receives a line saying so (empty otherwise).
    static int startScaleFactor(QString *note = nullptr);
    static const int MIN_SCALE = 100;
    static const int MAX_SCALE = 300;

signals:
    void stylesheetChanged();

private slots:
    void on_btn_set_settings_clicked();
    void on_btn_unlock_mode_clicked();
    void on_btn_browse_dir_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui_ConfigurationWidget> ui;
    Stylesheets *m_stylesheets;
};

#endif
