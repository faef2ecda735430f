#ifndef ORVANE_DEVICEUI_GENDLG_H
#define ORVANE_DEVICEUI_GENDLG_H

#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QFrame>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

class QVBoxLayout;

// One labelled input of a TGenericPanel, bound to a variable of the caller.
struct TDlgRecord {
    enum Kind { TEXT = 1, CHOICE = 2, INT = 4, CHECK = 7 };
    enum Flags {
        ONLY_SAFE_CHARS = 0x01, // letters A-Z a-z, digits, space and % , - . /
        NO_DIGITS = 0x02,
        READ_ONLY = 0x04,
        NOT_EMPTY = 0x08,
        NO_SPACES = 0x10,
        PASSWORD = 0x20,
        DISABLED = 0x40,
        EMPTY_IS_DEFAULT = 0x80,
    };

    int kind = 0;
    int flags = 0;
    QWidget *editor = nullptr;
    QWidget *extra = nullptr;
    QString label;
    QString own_text;
    int own_int = 0;
    QString last_text;
    int last_value = 0;
    QString *text_var = nullptr;
    int *int_var = nullptr;
    int max_length = 0;
    int default_value = 0;
    int minimum = 0;
    int maximum = 0;
    QStringList items;
    int swatch = 0;
    QColor swatch_color;
    // Carried for callers; nothing here reads them.
    QDateTime date_from, date_to;
    QString hint, extra_text, int_text;
};

// The frame holding the records and their widgets; validates and commits them.
class TGenericPanel : public QFrame {
    Q_OBJECT
public:
    using ValidateFn = QString (*)(QList<TDlgRecord> *, int);

    TGenericPanel(QWidget *parent, QSize size);

    int addString(const QString &label, QString *value, const QString &hint, int maxLength, int flags,
                  QWidget *extra, const QString &text, int unused);
    int addInt(const QString &label, int *value, int defaultValue, const QString &text, int minimum,
               int maximum, int flags, QWidget *extra, const QString &text2, int unused);
    int addChoiceInt(const QString &label, const QStringList &items, int *value, int defaultValue, int flags,
                     QWidget *extra, const QString &text, int unused);
    int addCheckBox(const QString &label, int *value, int defaultValue, int flags, QWidget *extra,
                    const QString &text, int swatch, const QColor &swatchColor);
    void setValidateEvent(ValidateFn fn, int arg);

    void createAll();
    bool getRecords();
    void updateValue(int index, const QVariant &value);

    const QList<TDlgRecord> &records() const { return m_records; }

    QSize minimumSizeHint() const override;

private:
    int append(const TDlgRecord &r);
    bool checkText(TDlgRecord &r, bool commit);
    bool checkInt(TDlgRecord &r, bool commit);
    bool checkRecord(TDlgRecord &r, bool commit);
    void fail(TDlgRecord &r, const QString &message);

    QList<TDlgRecord> m_records;
    QSize m_size;
    ValidateFn m_validate = nullptr;
    int m_validate_arg = 0;
    QVBoxLayout *m_rows = nullptr;
};

// A modal dialog around a TGenericPanel with OK and Cancel.
class TGenericDialog : public QDialog {
    Q_OBJECT
public:
    TGenericDialog(QWidget *parent, const QString &title, const QString &okText, const QString &cancelText,
                   QSize size);

    TGenericPanel *panel() { return m_panel; }
    // With `create` builds the widgets first. True when accepted.
    bool execute(bool create);
    void updateValue(int index, const QVariant &value) { m_panel->updateValue(index, value); }

private slots:
    void okButtonClicked();

private:
    TGenericPanel *m_panel;
    QString m_ok_text;
    QString m_cancel_text;
};

#endif
