#ifndef ORVANE_DEVICEUI_UNKNOWN_MODEL_DIALOG_H
#define ORVANE_DEVICEUI_UNKNOWN_MODEL_DIALOG_H

#include <QDialog>
#include <QString>

class Ui_UnknownModelDialog;

// Chooses a model (its 4-character serial-number prefix) and a 4-character unit
// number. Write accepts with the assembled 8-character serial number.
class UnknownModelDialog : public QDialog {
    Q_OBJECT
public:
    UnknownModelDialog(QString serial, QWidget *parent);
    ~UnknownModelDialog() override;

    // "XXXXXXXX" until Write was pressed.
    QString serialNumber() const { return m_new_serial; }

    // The prefix of a model's item text; "XXXX" for any other text.
    static QString prefixOf(const QString &model);

private slots:
    void on_edit_serial_number_textChanged(QString text);
    void on_write_btn_clicked(bool checked);
    void on_cancel_btn_clicked(bool checked);

private:
    Ui_UnknownModelDialog *ui;
    QString m_serial;
    QString m_new_serial;
};

#endif
