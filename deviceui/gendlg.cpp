#include "deviceui/gendlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool isSafeChar(QChar c)
{
    const ushort u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) return true;
    switch (u) {
    case ' ': case '%': case ',': case '-': case '.': case '/': return true;
    default: return false;
    }
}

// The fields every kind of record carries.
TDlgRecord newRecord(int kind, const QString &label, int flags, QWidget *extra, const QString &extraText)
{
    TDlgRecord r;
    r.kind = kind;
    r.label = label;
    r.flags = flags;
    r.extra = extra;
    r.extra_text = extraText;
    return r;
}

// The label, the editor beside it, then the caller's extra widget.
void addLabelled(QHBoxLayout *row, const TDlgRecord &r, QWidget *editor, int extraStretch)
{
    row->addWidget(new QLabel(r.label + QLatin1Char(':')), 1);
    row->addWidget(editor, 0);
    if (r.extra) row->addWidget(r.extra, extraStretch, Qt::AlignCenter);
}

int &intTarget(TDlgRecord &r) { return r.int_var ? *r.int_var : r.own_int; }

} // namespace

TGenericPanel::TGenericPanel(QWidget *parent, QSize size) : QFrame(parent), m_size(size) {}

QSize TGenericPanel::minimumSizeHint() const { return m_size; }

int TGenericPanel::append(const TDlgRecord &r)
{
    m_records.append(r);
    return m_records.size() - 1;
}

int TGenericPanel::addString(const QString &label, QString *value, const QString &hint, int maxLength,
                             int flags, QWidget *extra, const QString &text, int)
{
    TDlgRecord r = newRecord(TDlgRecord::TEXT, label, flags, extra, text);
    r.text_var = value;
    r.hint = hint;
    r.max_length = maxLength;
    return append(r);
}

int TGenericPanel::addInt(const QString &label, int *value, int defaultValue, const QString &text, int minimum,
                          int maximum, int flags, QWidget *extra, const QString &text2, int)
{
    TDlgRecord r = newRecord(TDlgRecord::INT, label, flags, extra, text2);
    r.int_var = value;
    r.default_value = defaultValue;
    r.int_text = text;
    r.minimum = minimum;
    r.maximum = maximum;
    return append(r);
}

int TGenericPanel::addChoiceInt(const QString &label, const QStringList &items, int *value, int defaultValue,
                                int flags, QWidget *extra, const QString &text, int)
{
    TDlgRecord r = newRecord(TDlgRecord::CHOICE, label, flags, extra, text);
    r.items = items;
    r.int_var = value;
    r.default_value = defaultValue;
    return append(r);
}

int TGenericPanel::addCheckBox(const QString &label, int *value, int defaultValue, int flags, QWidget *extra,
                               const QString &text, int swatch, const QColor &swatchColor)
{
    TDlgRecord r = newRecord(TDlgRecord::CHECK, label, flags, extra, text);
    r.int_var = value;
    r.default_value = defaultValue;
    r.swatch = swatch;
    r.swatch_color = swatchColor;
    return append(r);
}

void TGenericPanel::setValidateEvent(ValidateFn fn, int arg)
{
    m_validate = fn;
    m_validate_arg = arg;
}

void TGenericPanel::createAll()
{
    auto *outer = new QVBoxLayout;
    auto *middle = new QHBoxLayout;
    m_rows = new QVBoxLayout;
    middle->addLayout(m_rows, 1);
    outer->addLayout(middle, 1);
    setLayout(outer);

    for (TDlgRecord &r : m_records) {
        auto *row = new QHBoxLayout;
        int rowStretch = 0;
        switch (r.kind) {
        case TDlgRecord::TEXT: {
            auto *edit = new QLineEdit(r.text_var ? *r.text_var : r.own_text);
            if (r.flags & TDlgRecord::READ_ONLY) edit->setReadOnly(true);
            if (r.flags & TDlgRecord::PASSWORD) edit->setEchoMode(QLineEdit::Password);
            addLabelled(row, r, edit, 1);
            r.editor = edit;
            break;
        }
        case TDlgRecord::INT: {
            auto *edit = new QLineEdit;
            if (r.flags & TDlgRecord::PASSWORD) edit->setEchoMode(QLineEdit::Password);
            addLabelled(row, r, edit, 0);
            r.editor = edit;
            rowStretch = 1;
            break;
        }
        case TDlgRecord::CHOICE: {
            auto *combo = new QComboBox;
            combo->addItems(r.items);
            combo->setCurrentIndex(intTarget(r));
            addLabelled(row, r, combo, 0);
            r.editor = combo;
            break;
        }
        case TDlgRecord::CHECK: {
            if (r.swatch) {
                auto *sw = new QLabel(QStringLiteral("      "));
                QPalette p = sw->palette();
                p.setColor(QPalette::All, sw->backgroundRole(), r.swatch_color);
                sw->setPalette(p);
                sw->setAutoFillBackground(true);
                row->addWidget(sw, 0, Qt::AlignCenter);
            }
            auto *box = new QCheckBox(r.label);
            box->setChecked(intTarget(r) != 0);
            row->addWidget(box, 0, Qt::AlignLeft);
            if (r.extra) row->addWidget(r.extra, 0, Qt::AlignCenter);
            r.editor = box;
            rowStretch = 1;
            break;
        }
        default:
            break;
        }
        if (r.editor && (r.flags & TDlgRecord::DISABLED)) r.editor->setEnabled(false);
        m_rows->addLayout(row, rowStretch);
    }
    resize(m_size);
    if (!m_records.isEmpty() && m_records.first().editor) m_records.first().editor->setFocus();
}

void TGenericPanel::fail(TDlgRecord &r, const QString &message)
{
    if (r.editor) r.editor->setFocus();
    QMessageBox::critical(this, QStringLiteral("Error"), message);
}

bool TGenericPanel::checkText(TDlgRecord &r, bool commit)
{
    auto *edit = qobject_cast<QLineEdit *>(r.editor);
    const QString text = edit ? edit->text() : QString();
    QString message;
    if (r.max_length < text.size()) message = QStringLiteral("Exceeded maxium field length:") + r.label;
    if (text.isEmpty()) {
        if (r.flags & TDlgRecord::NOT_EMPTY) message = QStringLiteral("Field cannot be empty:") + r.label;
    } else {
        bool space = false, digit = false, invalid = false;
        for (QChar c : text) {
            const ushort u = c.unicode();
            if (u == ' ') space = true;
            if (u >= '0' && u <= '9') digit = true;
            if (!isSafeChar(c)) invalid = true;
        }
        if ((r.flags & TDlgRecord::NO_SPACES) && space)
            message = QStringLiteral("Spaces are not allowed in field:") + r.label;
        else if ((r.flags & TDlgRecord::NO_DIGITS) && digit)
            message = QStringLiteral("Number are not allowed in field:") + r.label;
        else if ((r.flags & TDlgRecord::ONLY_SAFE_CHARS) && invalid)
            message = QStringLiteral("Invalid characters in field:") + r.label;
    }
    if (!message.isEmpty()) {
        fail(r, message);
        return false;
    }
    r.last_text = text;
    if (commit) *(r.text_var ? r.text_var : &r.own_text) = text;
    return true;
}

bool TGenericPanel::checkInt(TDlgRecord &r, bool commit)
{
    auto *edit = qobject_cast<QLineEdit *>(r.editor);
    const QString text = edit ? edit->text() : QString();
    bool ok = false;
    int value = text.toInt(&ok, 10);
    QString message;
    if ((r.flags & TDlgRecord::EMPTY_IS_DEFAULT) && text.isEmpty()) {
        value = r.default_value;
    } else if ((r.flags & TDlgRecord::NOT_EMPTY) && text.isEmpty()) {
        message = QStringLiteral("Field cannot be an empty:") + r.label;
    } else if (!ok) {
        message = QStringLiteral("Field must be numeric value:") + r.label;
    } else if (value < r.minimum || value > r.maximum) {
        message = QStringLiteral("Wrong field value:") + r.label;
    }
    if (!message.isEmpty()) {
        fail(r, message);
        return false;
    }
    r.last_value = value;
    if (commit) intTarget(r) = value;
    return true;
}

bool TGenericPanel::checkRecord(TDlgRecord &r, bool commit)
{
    switch (r.kind) {
    case TDlgRecord::TEXT: return checkText(r, commit);
    case TDlgRecord::INT: return checkInt(r, commit);
    case TDlgRecord::CHOICE: {
        auto *combo = qobject_cast<QComboBox *>(r.editor);
        r.last_value = combo ? combo->currentIndex() : 0;
        if (commit) intTarget(r) = r.last_value;
        return true;
    }
    case TDlgRecord::CHECK: {
        auto *box = qobject_cast<QCheckBox *>(r.editor);
        r.last_value = box && box->isChecked() ? 1 : 0;
        if (commit) intTarget(r) = r.last_value;
        return true;
    }
    default:
        return true;
    }
}

bool TGenericPanel::getRecords()
{
    for (TDlgRecord &r : m_records)
        if (!checkRecord(r, false)) return false;
    if (m_validate) {
        const QString error = m_validate(&m_records, m_validate_arg);
        if (!error.isEmpty()) {
            QMessageBox::warning(this, QStringLiteral("Error"), error);
            return false;
        }
    }
    for (TDlgRecord &r : m_records)
        if (!checkRecord(r, true)) return false;
    return true;
}

void TGenericPanel::updateValue(int index, const QVariant &value)
{
    if (index < 0 || index >= m_records.size()) return;
    TDlgRecord &r = m_records[index];
    if (r.kind == TDlgRecord::TEXT) {
        if (auto *edit = qobject_cast<QLineEdit *>(r.editor)) edit->setText(value.toString());
    } else if (r.kind == TDlgRecord::CHECK) {
        if (auto *box = qobject_cast<QCheckBox *>(r.editor)) box->setChecked(value.toInt() != 0);
    }
}

TGenericDialog::TGenericDialog(QWidget *parent, const QString &title, const QString &okText,
                               const QString &cancelText, QSize size)
    : QDialog(parent), m_panel(new TGenericPanel(this, size)), m_ok_text(okText), m_cancel_text(cancelText)
{
    setWindowTitle(title);
}

bool TGenericDialog::execute(bool create)
{
    if (create) {
        m_panel->createAll();
        auto *layout = new QVBoxLayout(this);
        auto *box = new QDialogButtonBox(Qt::Horizontal);
        auto *ok = new QPushButton(m_ok_text);
        ok->setDefault(true);
        auto *cancel = new QPushButton(m_cancel_text);
        cancel->setCheckable(true);
        cancel->setAutoDefault(false);
        box->addButton(ok, QDialogButtonBox::ActionRole);
        box->addButton(cancel, QDialogButtonBox::ActionRole);
        connect(ok, &QPushButton::clicked, this, &TGenericDialog::okButtonClicked);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        layout->addWidget(m_panel, 1);
        layout->addWidget(box, 1);
    }
    if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
    return exec() == QDialog::Accepted;
}

void TGenericDialog::okButtonClicked()
{
    if (m_panel->getRecords()) accept();
}
