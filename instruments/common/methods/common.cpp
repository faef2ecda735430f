/*
 * Supplies the method dialogs with their shared rules: reading names tables, passing the chosen
 * method on through settings, gating by firmware version, converting numbers and finding widgets
 * by name. Formatting and parsing depend on each other, since cellText() accepts a two-decimal
 * form only after parseFloat() has read it back to the same value. The window fitting is meant to
 * be repeated and keeps what it needs for that on the window itself.
 */
#include "instruments/common/methods/common.h"

#include "instruments/common/methods/file.h"
#include "spectrum/program_settings.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace methods {

namespace {

// A name that fills all 16 bytes has no terminator, so the search for the zero byte must stop at
// the field's width.
QString entryText(const char *entry)
{
    const void *zero = std::memchr(entry, 0, kNameWidth);
    const int n = zero ? int(static_cast<const char *>(zero) - entry) : kNameWidth;
    return QString::fromUtf8(entry, n);
}

const char kIndexKey[] = "method_index";
const char kNameKey[] = "method_name";

} // namespace

QStringList buttonNames(const char *firstEntry, int n)
{
    QStringList out;
    if (!firstEntry) return out;
    for (int i = 0; i < n && i < kNameEntries; ++i) out << entryText(firstEntry + kNameWidth * i);
    return out;
}

QStringList listedNames(uint32_t count, const char *firstEntry)
{
    // The count is compared while still unsigned: cast first, 0xFFFFFFFF would turn negative and
    // list no names, whereas here it is limited to 20.
    return buttonNames(firstEntry, count > uint32_t(kNameEntries) ? kNameEntries : int(count));
}

bool nameTaken(const QStringList &listed, const QString &newName, const QString &currentName)
{
    // The method's own entry passes only while the name stays exactly as it is.
    if (newName == currentName) return false;
    for (const QString &n : listed)
        if (n.compare(newName, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool validSlot(int index) { return index >= 1 && index <= kMethodSlots; }

QString undefinedName(int slot) { return QStringLiteral("Not Defined %1").arg(slot); }

MethodChoice choiceForButton(int slot, const QString &buttonText, DashRule rule)
{
    MethodChoice c;
    c.index = slot;
    c.name = (rule == DashIsUndefined && buttonText == QLatin1String("-")) ? undefinedName(slot) : buttonText;
    return c;
}

MethodChoice readChoice(const QString &group)
{
    ProgramSettings s;
    s.beginGroup(group);
    MethodChoice c;
    // A group that was never written gives index 0, which validSlot() refuses.
    c.index = s.value(QLatin1String(kIndexKey), 0).toInt();
    c.name = s.value(QLatin1String(kNameKey), QString()).toString();
    s.endGroup();
    return c;
}

void writeChoice(const QString &group, const MethodChoice &choice)
{
    ProgramSettings s;
    s.beginGroup(group);
    s.setValue(QLatin1String(kIndexKey), choice.index);
    s.setValue(QLatin1String(kNameKey), choice.name);
    s.endGroup();
}

double firmwareGateValue(const QString &versionText)
{
    bool ok = false;
    double x = versionText.toDouble(&ok);
    if (!ok || !std::isfinite(x)) x = 0;
    // The length of the text picks the scale, so trailing zeros count: "0.50" gives 50, but
    // "0.500" has 5 characters and gives 500.
    const int n = versionText.size();
    if (n == 3 || n == 4) return x * 100;
    if (n == 5) return x * 1000;
    return x;
}

bool virtualComponentAllowed(const QString &versionText)
{
    const double v = firmwareGateValue(versionText);
    // Very large values are decided by sign alone, because scaled to millionths they could leave
    // the range of llround().
    if (v > 1e9 || v < -1e9) return v > 0;
    // Decimal texts do not land exactly on binary fractions: compare in millionths.
    return std::llround(v * 1e6) > 49000000LL;
}

QString general(double v) { return QString::number(v, 'g', 6); }

QString fixed2(double v) { return QStringLiteral("%1").arg(v, 3, 'f', 2); }

QString cellText(float v, bool twoDecimals)
{
    if (twoDecimals && std::isfinite(v)) {
        const QString two = fixed2(double(v));
        float back = 0;
        // With two decimals 0.5 becomes "0.50", reads back equal and is used; 0.125 loses a digit
        // and falls through to number(). The sign is compared separately because -0 equals 0.
        if (parseFloat(two, &back) && back == v && std::signbit(back) == std::signbit(v)) return two;
    }
    return number(v);
}

QString cellText(const QString &text, bool twoDecimals)
{
    float v = 0;
    return parseFloat(text, &v) ? cellText(v, twoDecimals) : text;
}

void fitCellToText(QLineEdit *cell)
{
    if (!cell) return;
    // Polishing applies the style and its font first; otherwise the width could be measured with
    // the wrong font.
    cell->ensurePolished();
    // The text, the line edit's two 2-pixel margins, its frame and the cursor.
    const int frame = 2 * cell->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, cell) + 4 + 2;
    const int need = cell->fontMetrics().horizontalAdvance(cell->text()) + frame;
    // The minimum only grows, so a shorter text later leaves the cell wide.
    if (cell->minimumWidth() < need) cell->setMinimumWidth(need);
}

// The minimum size the form gave the window, kept for when the window is refitted.
const char *const kFormMinimum = "orvane_form_minimum";

void fitWindowToLayout(QWidget *window)
{
    if (!window || !window->layout()) return;
    // The grown cells' layouts pass their new minimum up one level per request.
    for (int i = 0; i < 8; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QLayout *layout = window->layout();
    auto *pages = window->findChild<QStackedWidget *>(QStringLiteral("widgets"));
    // Once wrapped, the pages sit in the scroll area's viewport, so their grandparent is the
    // scroll area. A repeated call finds it this way and does not wrap them again.
    auto *scroll = pages ? qobject_cast<QScrollArea *>(pages->parentWidget() ? pages->parentWidget()->parentWidget()
                                                                              : nullptr)
                         : nullptr;
    QSize need = layout->minimumSize();
    if (scroll) {
        // What the window would need without the scroll area.
        const QMargins m = layout->contentsMargins();
        need = need.expandedTo(pages->minimumSizeHint() + QSize(m.left() + m.right(), m.top() + m.bottom()));
    }
    // Recorded on the first call only, because the minimum size is overwritten below; read again
    // later, it would keep the window from ever getting a smaller minimum.
    if (!window->property(kFormMinimum).isValid()) window->setProperty(kFormMinimum, window->minimumSize());
    need = need.expandedTo(window->property(kFormMinimum).toSize());

    // Without a screen the room equals the need, so no scroll area is created.
    QSize room = need;
    if (QScreen *screen = window->screen()) {
        // The title bar and the frame a window manager adds.
        room = screen->availableGeometry().size() - QSize(16, 48);
    }
    if (pages && !scroll && (need.width() > room.width() || need.height() > room.height())) {
        scroll = new QScrollArea(window);
        scroll->setObjectName(QStringLiteral("widgets_scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // replaceWidget() hands back the old layout item, which the caller owns. Deleting it frees
        // the item, not the pages, which setWidget() then moves into the scroll area.
        delete layout->replaceWidget(pages, scroll);
        scroll->setWidget(pages);
    }
    if (scroll) {
        // The pages keep the width they would have had, and scroll.
        const QMargins m = layout->contentsMargins();
        pages->setMinimumWidth(need.width() - m.left() - m.right());
    }
    // On an available area of 1280 x 1024 the room is 1264 x 976, so a need of 1500 x 900 is
    // fitted as 1264 x 900.
    const QSize fit = scroll ? need.boundedTo(room) : need;
    window->setMinimumSize(fit);
    window->resize(window->size().expandedTo(fit).boundedTo(scroll ? room : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
}

bool parseNumber(const QString &text, double *out)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok && out) *out = v;
    return ok;
}

bool parseFloat(const QString &text, float *out)
{
    double v = 0;
    if (!parseNumber(text, &v)) return false;
    if (std::isfinite(v) && std::fabs(v) > double(FLT_MAX)) {
        // Half a unit in the last place above FLT_MAX rounds to infinity.
        const double limit = double(FLT_MAX) + std::ldexp(1.0, 127 - 24);
        // The limit is about 3.40282357e38: "3.4028235e+38" lies between FLT_MAX and it and is set
        // to FLT_MAX, while "3.41e38" is refused.
        if (std::fabs(v) >= limit) return false;
        v = std::copysign(double(FLT_MAX), v);
    }
    if (out) *out = float(v);
    return true;
}

QString spectrumButtonName(SpectrumButton kind, int standard, int type)
{
    // Indexed by SpectrumButton, so the order must follow that enum.
    static const char *const verbs[] = {"upload", "show", "download"};
    const QString verb = QLatin1String(verbs[kind]);
    if (standard == kLocalBackground) {
        if (type == 0) return QStringLiteral("btn_%1_u_bg").arg(verb);
        return kind == Download ? QStringLiteral("btn_download_u_bg256") : QStringLiteral("btn_%1_u_bg_256").arg(verb);
    }
    if (type == 0) {
        // The names must match the forms' object names exactly, irregular ones included; with any
        // other spelling findChild() finds nothing and the button is silently skipped.
        if (kind == Upload && standard == 3) return QStringLiteral("btn_upoad3");
        return QStringLiteral("btn_") + verb + QString::number(standard);
    }
    return QStringLiteral("btn_") + verb + QStringLiteral("256_") + QString::number(standard);
}

void enableSpectrumButtons(QWidget *form, int standard, int type, bool enabled)
{
    // Other types are turned away here because spectrumButtonName() would take any nonzero type
    // for 256 channels.
    if (!form || (type != 0 && type != 1)) return;
    for (SpectrumButton kind : {Show, Download})
        if (auto *b = form->findChild<QAbstractButton *>(spectrumButtonName(kind, standard, type)))
            b->setEnabled(enabled);
}

QAbstractButton *methodButton(QWidget *form, int slot)
{
    if (!form || !validSlot(slot)) return nullptr;
    return form->findChild<QAbstractButton *>(QStringLiteral("btn_method_%1").arg(slot));
}

void showMethodNames(QWidget *form, const char *firstEntry)
{
    const QStringList texts = buttonNames(firstEntry);
    // Without a table the list is empty and value() gives an empty text, so all six buttons go
    // blank.
    for (int slot = 1; slot <= kMethodSlots; ++slot)
        if (QAbstractButton *b = methodButton(form, slot)) b->setText(texts.value(slot - 1));
    showEditorButtons(form, false);
}

void showEditorButtons(QWidget *form, bool shown)
{
    if (!form) return;
    for (const char *name : {"btn_save_to_file", "btn_load_from_file", "btn_go_back", "btn_save"})
        if (auto *b = form->findChild<QAbstractButton *>(QLatin1String(name))) b->setVisible(shown);
}

QString oneLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control) out.append(c);
    return out;
}

} // namespace methods
