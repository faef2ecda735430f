#ifndef ORVANE_APP_EXPORT_WIDGET_H
#define ORVANE_APP_EXPORT_WIDGET_H

#include <QChar>
#include <QString>
#include <QWidget>

#include <memory>

class Ui_ExportWidget;

// The "Export settings" page of the preferences: the field delimiter and the date
// order of text exports, in "Application/Export" ("Delimiter": 0 ";" else ",";
// "Date format": 0 month first, else day first). The page reloads them whenever it
// is shown and writes them only on "Set settings".
class ExportWidget : public QWidget {
    Q_OBJECT
public:
    explicit ExportWidget(QWidget *parent = nullptr);
    ~ExportWidget() override;

    void loadSettings();
    void saveSettings();

    // What exports use: ';' or ','; "MM/dd/yyyy" or "dd/MM/yyyy".
    static QChar delimiter();
    static QString dateFormat();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_btn_set_clicked();

private:
    std::unique_ptr<Ui_ExportWidget> ui;
};

#endif
