// Every device type orvane-sim offers, started as the program starts it, looked at
// through its tab as an operator would: the summaries, the parameter pages and the
// stored records read as an instrument's (no inf, nan, runaway digits, impossible
// dates or values clamped by an editor), and every live view is fed within seconds;
// every spectrum it shows, live or stored, looks measured (no periodic fill, no gap of
// empty channels, a background that falls) and shows the lines of the nuclides its
// record names.
#include "tests/instruments/instrument_fixture.h"
#include "tests/instruments/params_dialog_driver.h"

#include "app/device_panel.h"
#include "device/p10_protocol.h"
#include "device/p1_protocol.h"
#include "device/spectrum.h"
#include "deviceui/params_dialog.h"
#include "instruments/bw21/bw21_device_ui.h"
#include "instruments/bw21/bw21_stab_dialog.h"
#include "instruments/orv485/orv485_device_ui.h"
#include "instruments/vn20/vn20_device_ui.h"
#include "instruments/vn20/vn20_pad_calib_wizard.h"
#include "instruments/vn20a/vn20a_device_ui.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "tests/app/modal_driver.h"
#include "tests/sim/sim_detector.h"
#include "tests/sim/sim_hz8.h"
#include "tests/sim/sim_p1.h"
#include "tests/sim/sim_program.h"
#include "tests/sim/sim_vn20.h"
#include "tests/support/param_name.h"
#include "wizards/pad_calib_wizard.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWizard>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Tab = P3BaseDeviceUI;

// What is wrong with a text an instrument's value became, or "" when nothing.
QString implausible(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("\\b(inf|nan)\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression digits(QStringLiteral("\\d[\\d.,]*"));
    static const QRegularExpression exponent(QStringLiteral("\\d[eE][-+]?(\\d+)"));
    static const QRegularExpression date(QStringLiteral("\\b(\\d{1,5})[/.-](\\d{1,5})[/.-](\\d{1,5})\\b"));
    static const QRegularExpression time(QStringLiteral("\\b(\\d{1,3}):(\\d{1,3}):(\\d{1,3})\\b"));
    if (word.match(text).hasMatch()) return QStringLiteral("inf or nan");
    for (auto it = digits.globalMatch(text); it.hasNext();) {
        const QString n = it.next().captured(0);
        int count = 0;
        for (QChar c : n) count += c.isDigit();
        if (count > 12) return QStringLiteral("more than 12 digits");
    }
    for (auto it = exponent.globalMatch(text); it.hasNext();)
        if (it.next().captured(1).toInt() >= 10) return QStringLiteral("a power of ten beyond 10^9");
    for (auto it = date.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt();
        // Year first or last; day and month in either order.
        const bool yearFirst = m.captured(1).size() == 4, yearLast = m.captured(3).size() == 4;
        const int year = yearFirst ? a : c, x = yearFirst ? b : a, y = yearFirst ? c : b;
        if ((!yearFirst && !yearLast) || year < 1990 || year > 2099 || x < 1 || y < 1 || std::min(x, y) > 12 ||
            std::max(x, y) > 31)
            return QStringLiteral("no date");
    }
    for (auto it = time.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1).toInt() > 23 || m.captured(2).toInt() > 59 || m.captured(3).toInt() > 60)
            return QStringLiteral("no time of day");
    }
    return QString();
}

// Every text a view shows (the first `rows` rows), as "view: row: text".
QStringList viewTexts(QAbstractItemView *v, int rows = 12)
{
    QStringList out;
    QAbstractItemModel *m = v->model();
    if (!m) return out;
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
        for (int r = 0; r < std::min(m->rowCount(parent), rows); ++r) {
            for (int c = 0; c < m->columnCount(parent); ++c) {
                const QModelIndex i = m->index(r, c, parent);
                const QString t = i.data().toString();
                if (!t.isEmpty())
                    out << QStringLiteral("%1 [%2]: %3: %4")
                               .arg(v->objectName(), m->headerData(c, Qt::Horizontal).toString(),
                                    m->index(r, 0, parent).data().toString(), t);
            }
            if (depth < 3) walk(m->index(r, 0, parent), depth + 1);
        }
    };
    walk(QModelIndex(), 0);
    return out;
}

struct Finding {
    QString where, what;
};

// The implausible texts of every item view under `root`.
std::vector<Finding> findingsUnder(QWidget *root)
{
    std::vector<Finding> out;
    for (QAbstractItemView *v : root->findChildren<QAbstractItemView *>()) {
        // The drop-down lists of combo boxes hold the console's own choices.
        if (qobject_cast<QComboBox *>(v->parentWidget() ? v->parentWidget()->parentWidget() : nullptr)) continue;
        for (const QString &t : viewTexts(v)) {
            const QString what = implausible(t.section(QStringLiteral(": "), 2));
            if (!what.isEmpty()) out.push_back({t, what});
        }
    }
    return out;
}

// Editors of a parameter page that show a value where the page clamps what it read:
// the top of the editor's range, or a bottom other than zero (a working value sits
// inside its range; zero is the off, none or no-delay of many rows); or a choice
// that is none of the items.
QStringList clampedEditors(ParamsDialog *d)
{
    QStringList out;
    std::function<void(QTreeWidgetItem *, const QString &)> walk = [&](QTreeWidgetItem *at, const QString &path) {
        for (int i = 0; i < at->childCount(); ++i) {
            QTreeWidgetItem *c = at->child(i);
            const QString p = path.isEmpty() ? c->text(0) : path + QLatin1Char('/') + c->text(0);
            QWidget *e = d->tree()->itemWidget(c, 1);
            if (auto *s = qobject_cast<QSpinBox *>(e)) {
                if (s->value() == s->maximum() || (s->value() == s->minimum() && s->minimum() != 0))
                    out << QStringLiteral("%1 = %2 (%3 to %4)")
                               .arg(p)
                               .arg(s->value())
                               .arg(s->minimum())
                               .arg(s->maximum());
            } else if (auto *ds = qobject_cast<QDoubleSpinBox *>(e)) {
                if (ds->value() == ds->maximum() || (ds->value() == ds->minimum() && ds->minimum() != 0))
                    out << QStringLiteral("%1 = %2 (%3 to %4)")
                               .arg(p, ds->text())
                               .arg(ds->minimum())
                               .arg(ds->maximum());
            } else if (auto *cb = qobject_cast<QComboBox *>(e)) {
                if (cb->currentIndex() < 0 && cb->count() > 0) out << QStringLiteral("%1: no item").arg(p);
            }
            walk(c, p);
        }
    };
    walk(d->tree()->invisibleRootItem(), QString());
    return out;
}

// The sum of every count a graph's slots hold.
long long countsIn(const specGraphWidget *g)
{
    long long sum = 0;
    for (const TGraphSpectrum &s : g->spect)
        for (int i = 0; i < s.channels && i < GRAPH_MAX_CHANNELS; ++i) sum += s.data[i] > 0 ? s.data[i] : 0;
    return sum;
}

// ---- Spectra ---------------------------------------------------------------------------

// The counts of a graph slot.
QVector<int> slotCounts(const TGraphSpectrum &s)
{
    QVector<int> v;
    for (int i = 0; i < s.channels && i < GRAPH_MAX_CHANNELS; ++i) v << s.data[i];
    return v;
}

long long countsIn(const QVector<int> &c)
{
    long long sum = 0;
    for (int v : c) sum += v > 0 ? v : 0;
    return sum;
}

// A graph slot that holds a spectrum (not a series of totals over time, nor pulses).
bool isSpectrum(const TGraphSpectrum &s)
{
    static const std::set<int> sizes = {256, 375, 512, 1024, 1500};
    return !s.info_labels && !s.negative_values && sizes.count(s.channels) && countsIn(slotCounts(s)) > 0;
}

double median(QVector<int> v)
{
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// What is wrong with the shape of a measured spectrum, or "" when nothing: negative
// counts, a stretch whose counts repeat with a period (a fill pattern), empty
// channels between counted ones, or a background that does not fall from the low
// channels to the high ones.
QString implausibleSpectrum(const QVector<int> &c)
{
    const int n = c.size();
    for (int i = 0; i < n; ++i)
        if (c[i] < 0) return QStringLiteral("a negative count at channel %1").arg(i);
    // Within each window a period p: counts that change from one channel to the next
    // and come back p channels later.
    const int w = std::max(64, n / 8);
    for (int from = 0; from + w <= n; from += w / 2)
        for (int p = 2; p <= w / 3; ++p) {
            int varying = 0, same = 0;
            for (int i = from; i + p < from + w; ++i) {
                if (c[i] == c[i + 1] || std::max(c[i], c[i + p]) < 3) continue;
                ++varying;
                same += c[i] == c[i + p];
            }
            if (varying >= 24 && same >= 0.75 * varying)
                return QStringLiteral("counts repeating every %1 channels from channel %2").arg(p).arg(from);
        }
    const int hole = std::max(16, n / 16);
    int run = 0;
    for (int i = 0; i < n; ++i) {
        if (c[i] == 0) {
            ++run;
            continue;
        }
        if (run >= hole && i - run > 0 && c[i] >= 3)
            return QStringLiteral("%1 empty channels before channel %2").arg(run).arg(i);
        run = 0;
    }
    const double low = median(c.mid(n / 16, n / 4 - n / 16)), high = median(c.mid(3 * n / 4));
    if (!(low > high)) return QStringLiteral("no falling background (%1 low, %2 high)").arg(low).arg(high);
    return QString();
}

// The strongest line of the nuclides the stored records name (keV).
double mainLine(const QString &nuclide)
{
    static const std::map<QString, double> lines = {
        {"Am-241", 59.5},  {"Ba-133", 356.0}, {"Co-57", 122.1},   {"Co-60", 1332.5}, {"Cs-137", 661.7},
        {"Eu-152", 121.8}, {"I-131", 364.5},  {"Ir-192", 316.5},  {"K-40", 1460.8},  {"Na-22", 511.0},
        {"Ra-226", 609.3}, {"Tc-99m", 140.5}, {"Th-232", 2614.5}, {"U-235", 185.7},  {"U-238", 1001.0}};
    const auto it = lines.find(nuclide);
    return it == lines.end() ? 0 : it->second;
}

// The nuclide names in texts ("Cs-137", "Tc-99m").
std::set<QString> nuclidesIn(const QStringList &texts)
{
    static const QRegularExpression name(QStringLiteral("\\b([A-Z][a-z]?-\\d{1,3}m?)\\b"));
    std::set<QString> out;
    for (const QString &t : texts)
        for (auto it = name.globalMatch(t); it.hasNext();) out.insert(it.next().captured(1));
    return out;
}

// Whether a spectrum shows the line of `keV`: the counts around the place its
// calibration (the nominal 3 keV a channel of 1024 when it has none) puts the line
// stand clearly above the background on either side.
bool showsLine(const TGraphSpectrum &s, double keV)
{
    const int n = s.channels;
    double a0 = s.a3[0], a1 = s.a3[1], a2 = s.a3[2];
    if (!(a1 > 0)) {
        a0 = a2 = 0;
        a1 = 3072.0 / n;
    }
    // The channel of keV (a2 is small: one Newton step from the linear guess suffices).
    double ch = (keV - a0) / a1;
    ch -= (a0 + a1 * ch + a2 * ch * ch - keV) / (a1 + 2 * a2 * ch);
    const double sigma = std::max(0.09 * std::sqrt(662.0 * keV) / 2.355 / a1, 1.0);
    const auto sum = [&](double from, double to) {
        double v = 0;
        int k = 0;
        for (int i = int(std::floor(from)); i <= int(std::ceil(to)); ++i)
            if (i >= 0 && i < n) {
                v += s.data[i];
                ++k;
            }
        return k ? v / k : 0.0;
    };
    const double peak = sum(ch - sigma, ch + sigma);
    const double side = 0.5 * (sum(ch - 4 * sigma, ch - 2.5 * sigma) + sum(ch + 2.5 * sigma, ch + 4 * sigma));
    return peak > side + 4 * std::sqrt(std::max(side, 1.0)) / std::sqrt(std::max(2 * sigma, 1.0)) && peak > 1.2 * side;
}

// The name of the panel layer a graph slot shows, "" when it is no layer's.
QString layerName(const specGraphWidget *g, int slot)
{
    for (QObject *o = g->parent(); o; o = o->parent())
        if (auto *panel = qobject_cast<SpecPan *>(o)) {
            for (QComboBox *layers : panel->findChildren<QComboBox *>())
                for (int i = 0; i < layers->count(); ++i)
                    if (layers->itemData(i).toInt() == slot) return layers->itemText(i);
            return QString();
        }
    return QString();
}

// Every spectrum of every graph under `root`, by graph and slot, with its counts;
// the layers of totals (their distribution, their series) are no spectra.
std::map<std::pair<const specGraphWidget *, int>, QVector<int>> spectraUnder(QWidget *root)
{
    static const QRegularExpression totals(QStringLiteral("distribution|total count|counts$"),
                                           QRegularExpression::CaseInsensitiveOption);
    std::map<std::pair<const specGraphWidget *, int>, QVector<int>> out;
    for (const specGraphWidget *g : root->findChildren<specGraphWidget *>())
        for (int k = 0; k < GRAPH_SLOTS; ++k)
            if (isSpectrum(g->spect[k]) && !totals.match(layerName(g, k)).hasMatch())
                out[{g, k}] = slotCounts(g->spect[k]);
    return out;
}

// Every text the item views under `root` show.
QStringList textsUnder(QWidget *root)
{
    QStringList out;
    for (QAbstractItemView *v : root->findChildren<QAbstractItemView *>()) out << viewTexts(v, 100);
    return out;
}

// What a stored or live view's spectra show that an instrument's would not: the
// shape of each, and the lines of the nuclides a record names.
struct SpectrumWatch {
    QWidget *root = nullptr;
    std::map<std::pair<const specGraphWidget *, int>, QVector<int>> before;
    QSet<QString> textsBefore;
    std::set<std::pair<const specGraphWidget *, int>> seen; // the spectra checked

    void mark()
    {
        before = spectraUnder(root);
        const QStringList texts = textsUnder(root);
        textsBefore = QSet<QString>(texts.begin(), texts.end());
    }
    // After an action: the shape of each spectrum it changed. After a record was
    // chosen (`record` its row's texts), also the lines of the nuclides the record
    // names there or in the texts its choice brought into view.
    void check(const QString &where, bool chosen = false, const QStringList &record = {})
    {
        std::set<QString> named;
        if (chosen) {
            QStringList fresh = record;
            for (const QString &t : textsUnder(root))
                if (!textsBefore.contains(t)) fresh << t;
            named = nuclidesIn(fresh);
        }
        std::set<QString> shownLines;
        bool fine = false; // a spectrum of 1024 channels or more was among them
        for (const auto &e : spectraUnder(root)) {
            const auto old = before.find(e.first);
            if (old != before.end() && old->second == e.second) continue;
            seen.insert(e.first);
            const TGraphSpectrum &s = e.first.first->spect[e.first.second];
            const QString at = QStringLiteral("%1, slot %2 \"%3\" (%4 channels)")
                                   .arg(where)
                                   .arg(e.first.second)
                                   .arg(layerName(e.first.first, e.first.second))
                                   .arg(s.channels);
            const QString what = implausibleSpectrum(e.second);
            if (!what.isEmpty()) ADD_FAILURE() << at.toStdString() << ": " << what.toStdString();
            if (s.channels < 1024) continue; // the lines are looked for in the finer spectra
            fine = true;
            for (const QString &n : named)
                if (mainLine(n) > 0 && showsLine(s, mainLine(n))) shownLines.insert(n);
        }
        // Each nuclide in one of the spectra at least (a record's background shows none).
        if (fine)
            for (const QString &n : named)
                if (mainLine(n) > 0 && !shownLines.count(n))
                    ADD_FAILURE() << where.toStdString() << ": no spectrum shows the " << n.toStdString() << " line at "
                                  << mainLine(n) << " keV (" << record.join(" | ").toStdString() << ")";
        mark();
    }
};

// A value an operator of the instrument knows the size of: a parameter row or a
// summary row (by its label) whose number lies in [low, high].
struct Expect {
    const char *row;
    double low, high;
};

struct PlayCase {
    const char *name;
    int type;
    const char *tab;                  // the tab's class; null: none
    std::vector<const char *> params; // the commands that open parameter pages
    std::vector<const char *> start;  // the commands that start the live views
    bool liveGraph;                   // the Commands page's graph is fed
    bool panelStart;                  // ... once the spectrum panel's Start is pressed
    std::vector<Expect> expect;
    long long revision = -1;     // --revision
    bool stabilisations = false; // it keeps stabilisation records with their spectra
};

void PrintTo(const PlayCase &c, std::ostream *os) { *os << c.name; }

// A tab on the instrument orvane-sim plays: the simulator prepared as the program
// prepares it, its own work run on a 100 ms timer as the program runs it.
class SimProgram : public instrumenttest::InstrumentTest {
protected:
    void TearDown() override
    {
        ticks.reset();
        panel.reset();
        paneltest::drain();
        sim.reset();
        InstrumentTest::TearDown();
    }

    bool open(const orvsim::ProgramOptions &o)
    {
        program = std::make_unique<orvsim::Program>(o);
        if (!program->valid()) return false;
        sim = std::make_unique<orvsim::Simulator>(program->config());
        program->prepare(*sim);
        ticks = std::make_unique<QTimer>();
        QObject::connect(ticks.get(), &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            program->run(*sim, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        });
        ticks->start(100);
        panel = std::make_unique<DevicePanel>();
        if (!paneltest::connectPanel(*panel, *sim)) return false;
        panel->resize(1280, 720);
        panel->show();
        tab = qobject_cast<Tab *>(panel->deviceUI());
        return true;
    }

    // The command button with that text, or at "@row,column" of the grid (icon buttons).
    QPushButton *command(const QString &text) const
    {
        if (text.startsWith(QLatin1Char('@'))) {
            const QStringList at = text.mid(1).split(QLatin1Char(','));
            auto *grid = qobject_cast<QGridLayout *>(tab->form()->commands_box->layout());
            QLayoutItem *item = grid ? grid->itemAtPosition(at.value(0).toInt(), at.value(1).toInt()) : nullptr;
            return item ? qobject_cast<QPushButton *>(item->widget()) : nullptr;
        }
        for (QPushButton *b : tab->form()->commands_box->findChildren<QPushButton *>())
            if (b->text() == text && b->isVisibleTo(tab)) return b;
        return nullptr;
    }

    bool open(int type)
    {
        orvsim::ProgramOptions o;
        o.type = type;
        return open(o);
    }
    // The instrument's seconds taken by the test (its clock stopped first).
    void stopClock() { ticks->stop(); }

    std::unique_ptr<orvsim::Program> program;
    std::unique_ptr<orvsim::Simulator> sim;
    std::unique_ptr<QTimer> ticks;
    std::unique_ptr<DevicePanel> panel;
    Tab *tab = nullptr;
    testsupport::ModalDriver modal;
};

class SimPlausible : public SimProgram, public ::testing::WithParamInterface<PlayCase> {
protected:
    // ORVANE_GRAB_DIR=dir: the panel as it stands, to dir/<case>_<what>.png, to look at.
    void grab(const QString &what) const
    {
        const QString dir = qEnvironmentVariable("ORVANE_GRAB_DIR");
        if (dir.isEmpty()) return;
        panel->grab().save(QStringLiteral("%1/%2_%3.png").arg(dir, QString::fromLatin1(GetParam().name), what));
    }
    bool open(const PlayCase &c)
    {
        orvsim::ProgramOptions o;
        o.type = c.type;
        o.revision = c.revision;
        return SimProgram::open(o);
    }
};

// The first number of a text, C locale ("1085.5 V" -> 1085.5); NaN when none.
double firstNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("[-+]?\\d+(\\.\\d+)?([eE][-+]?\\d+)?"));
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(0).toDouble() : std::nan("");
}

// Label -> shown value of every row of the tab's trees (summaries), and of a
// parameter page's editors (by label and by path).
void collectTrees(QWidget *root, std::map<QString, QString> &out)
{
    for (QTreeWidget *t : root->findChildren<QTreeWidget *>()) {
        std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *at) {
            for (int i = 0; i < at->childCount(); ++i) {
                QTreeWidgetItem *c = at->child(i);
                if (c->columnCount() > 1 && !c->text(1).isEmpty()) out[c->text(0).trimmed()] = c->text(1);
                walk(c);
            }
        };
        walk(t->invisibleRootItem());
    }
}

void collectEditors(ParamsDialog *d, std::map<QString, QString> &out)
{
    std::function<void(QTreeWidgetItem *, const QString &)> walk = [&](QTreeWidgetItem *at, const QString &path) {
        for (int i = 0; i < at->childCount(); ++i) {
            QTreeWidgetItem *c = at->child(i);
            const QString p = path.isEmpty() ? c->text(0) : path + QLatin1Char('/') + c->text(0);
            QWidget *e = d->tree()->itemWidget(c, 1);
            QString v;
            if (auto *s = qobject_cast<QAbstractSpinBox *>(e))
                v = s->text();
            else if (auto *cb = qobject_cast<QComboBox *>(e))
                v = cb->currentText();
            if (!v.isEmpty()) out[c->text(0)] = out[p] = v;
            walk(c, p);
        }
    };
    walk(d->tree()->invisibleRootItem(), QString());
}

// Waits until no window-modal progress or dialog is up.
void settle(int ms = 15000)
{
    QTest::qWait(50);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, ms)) << "a window stayed open";
    QTest::qWait(50);
}

void clickRow(QAbstractItemView *v, int row)
{
    const QModelIndex i = v->model()->index(row, 0);
    v->scrollTo(i);
    const QRect r = v->visualRect(i);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

// ---- Stabilisation records ---------------------------------------------------------------

// The lines of a nuclide a stabilisation finds or stabilises on (keV; any one of them
// in the spectrum's range shows it): the natural series by their strongest lines.
std::vector<double> linesOf(const QString &nuclide)
{
    const QString n = nuclide.toLower();
    if (n == "cs") return {661.7};
    if (n == "k") return {1460.8};
    if (n == "th") return {2614.5, 583.2, 911.2, 238.6};
    if (n == "u") return {609.3, 1764.5, 351.9};
    if (n == "fu") return {661.7, 604.7, 795.9}; // Cs-137 with Cs-134
    return {};
}

// The nuclides a record's pattern texts name ("found U,Th, stab Th", "U/Th", "stab CS").
QStringList patternNuclides(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("\\b(U/Th|U,Th|U Th|K/Po|Cs|Th|U|K|Fu)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured(1);
        if (w.size() == 4 && w.startsWith(QLatin1Char('U'), Qt::CaseInsensitive))
            out << QStringLiteral("U") << QStringLiteral("Th");
        else if (w.startsWith(QLatin1String("K/"), Qt::CaseInsensitive))
            out << QStringLiteral("K");
        else
            out << w;
    }
    out.removeDuplicates();
    return out;
}

// Whether keV lies well inside the spectrum's range (its calibration, else the
// nominal 3 keV a channel of 1024).
bool inRange(const TGraphSpectrum &s, double keV)
{
    const double a1 = s.a3[1] > 0 ? s.a3[1] : 3072.0 / s.channels;
    const double top = s.a3[1] > 0 ? s.a3[0] + a1 * s.channels + s.a3[2] * s.channels * s.channels : 3072.0;
    return keV > 8 * a1 && keV < 0.95 * top;
}

// A view's stabilisation records against the spectra they show: every nuclide its
// pattern names shows its line in the record's spectrum, and a record whose run
// found no peaks names no found peak, changed no high voltage and shows no line.
// Returns how many records it looked at.
int checkStabilisations(QWidget *page, QAbstractItemView *v, const QString &where)
{
    QAbstractItemModel *m = v->model();
    int result = -1, found = -1, hvOld = -1, hvNew = -1, hv = -1;
    std::vector<int> patterns;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString h = m->headerData(c, Qt::Horizontal).toString().toLower();
        if (h.contains(QLatin1String("pattern")) || h == "stab. nuclide") patterns.push_back(c);
        if (h.contains(QLatin1String("result")) || h == "stab") result = c;
        if (h == "found peak" || h == "peak position" || h == "found pp") found = c;
        if (h == "hv old") hvOld = c;
        if (h == "hv new") hvNew = c;
        if (h == "high voltage") hv = c;
    }
    if (patterns.empty()) return 0;
    const int rows = std::min(m->rowCount(), 8);
    // The graph slots that show this list's records: those a choice of a row changes.
    std::set<std::pair<const specGraphWidget *, int>> shows;
    const auto choose = [&](int r) {
        const auto before = spectraUnder(page);
        clickRow(v, r);
        settle();
        for (const auto &e : spectraUnder(page)) {
            const auto old = before.find(e.first);
            if (old == before.end() || old->second != e.second) shows.insert(e.first);
        }
    };
    for (int r = rows - 1; r >= 0; --r) choose(r);
    int looked = 0;
    for (int r = 0; r < rows; ++r) {
        choose(r);
        const auto cell = [&](int c) { return c < 0 ? QString() : m->index(r, c).data().toString().trimmed(); };
        QString words;
        for (int c : patterns) words += cell(c) + QLatin1Char(' ');
        const QStringList nuclides = patternNuclides(words);
        const bool noPeaks = cell(result).contains(QLatin1String("No peaks found"), Qt::CaseInsensitive);
        if (nuclides.isEmpty() && !noPeaks) continue;
        ++looked;
        const QString record = QStringLiteral("%1, record %2 (\"%3\", \"%4\")")
                                   .arg(where, m->index(r, 0).data().toString(), cell(result), words.trimmed());
        if (shows.empty()) {
            ADD_FAILURE() << record.toStdString() << ": no spectrum shows the record";
            continue;
        }
        const auto shown = [&](double keV, bool *anyInRange) {
            bool yes = false;
            for (const auto &k : shows) {
                const TGraphSpectrum &s = k.first->spect[k.second];
                if (s.channels < 256 || !inRange(s, keV)) continue;
                *anyInRange = true;
                yes = yes || showsLine(s, keV);
            }
            return yes;
        };
        for (const QString &n : nuclides) {
            bool anyInRange = false, yes = false;
            for (double keV : linesOf(n)) yes = shown(keV, &anyInRange) || yes;
            if (!anyInRange)
                ADD_FAILURE() << record.toStdString() << ": no spectrum reaches a line of " << n.toStdString();
            else if (!yes) {
                std::string seen;
                for (const auto &k : shows) {
                    const TGraphSpectrum &s = k.first->spect[k.second];
                    seen += " [" + std::to_string(s.channels) + " ch, a1 " + std::to_string(s.a3[1]) + "]";
                }
                ADD_FAILURE() << record.toStdString() << ": names " << n.toStdString()
                              << ", but no spectrum shows its line;" << seen;
            }
        }
        if (!noPeaks) continue;
        bool ignored = false;
        for (double keV : {661.7, 1460.8, 609.3, 583.2, 2614.5})
            if (shown(keV, &ignored)) ADD_FAILURE() << record.toStdString() << ": a line at " << keV << " keV shows";
        bool isNumber = false;
        const double at = cell(found).toDouble(&isNumber);
        if (isNumber && at > 0) ADD_FAILURE() << record.toStdString() << ": a found peak at " << at;
        const bool changed =
            (hvOld >= 0 && hvNew >= 0 && cell(hvOld) != cell(hvNew)) || cell(hv).contains(QLatin1String("->"));
        if (changed) ADD_FAILURE() << record.toStdString() << ": the high voltage changed";
    }
    return looked;
}

TEST_P(SimPlausible, ReadsAsTheInstrument)
{
    const PlayCase &c = GetParam();
    ASSERT_TRUE(open(c));
    if (!c.tab) {
        EXPECT_EQ(panel->deviceUI(), nullptr);
        return;
    }
    ASSERT_NE(tab, nullptr);
    EXPECT_STREQ(tab->metaObject()->className(), c.tab);
    std::map<QString, QString> shown;
    SpectrumWatch spectra;
    spectra.root = tab;
    spectra.mark();

    // Live views; a measure time asked for is a minute.
    modal.inputs = {QStringLiteral("60"), QStringLiteral("60")};
    for (const char *name : c.start) {
        QPushButton *b = command(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The spectrum panel's own Start (the handheld tabs stream on the layer shown).
    QWidget *commands = tab->form()->tab_widget->widget(0);
    if (c.panelStart) {
        QPushButton *start = nullptr;
        for (QPushButton *b : commands->findChildren<QPushButton *>())
            if (b->text().startsWith(QLatin1String("Start")) && b->isVisibleTo(tab) &&
                !tab->form()->commands_box->isAncestorOf(b))
                start = b;
        ASSERT_NE(start, nullptr) << "no Start on the spectrum panel";
        QTest::mouseClick(start, Qt::LeftButton);
    }
    if (c.liveGraph) {
        const auto graphs = commands->findChildren<specGraphWidget *>();
        ASSERT_FALSE(graphs.isEmpty());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::any_of(graphs.begin(), graphs.end(), [](specGraphWidget *g) { return countsIn(g) > 0; });
            },
            5000))
            << "no live spectrum";
        // A few seconds more, so that accumulations have grown.
        QTest::qWait(2500);
        spectra.check(QStringLiteral("live"));
        EXPECT_FALSE(spectra.seen.empty()) << "no live spectrum to look at";
        grab(QStringLiteral("live"));
    }
    collectTrees(tab, shown);

    // A live screen shows the instrument's display once refreshed (where its page offers
    // the refresh: the VN-8 Mk2's is a keypad only).
    QTabWidget *pages = tab->form()->tab_widget;
    for (int i = 1; i < pages->count(); ++i) {
        if (pages->tabText(i) != QLatin1String("Live screen")) continue;
        pages->setCurrentIndex(i);
        QPushButton *refresh = nullptr;
        for (QPushButton *b : pages->widget(i)->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Refresh")) refresh = b;
        ASSERT_NE(refresh, nullptr);
        if (!refresh->isEnabled()) {
            pages->setCurrentIndex(0);
            continue;
        }
        QTest::mouseClick(refresh, Qt::LeftButton);
        const auto labels = pages->widget(i)->findChildren<QLabel *>();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::any_of(labels.begin(), labels.end(),
                                   [](QLabel *l) { return l->pixmap(Qt::ReturnByValue).width() > 8; });
            },
            5000))
            << "no screen";
        pages->setCurrentIndex(0);
    }

    // The BW-3x display mirrors the instrument's once a refresh is chosen.
    for (int i = 1; i < pages->count(); ++i) {
        if (pages->tabText(i) != QLatin1String("Display")) continue;
        pages->setCurrentIndex(i);
        auto *every = pages->widget(i)->findChild<QComboBox *>(QStringLiteral("comboBox"));
        auto *image = pages->widget(i)->findChild<QLabel *>(QStringLiteral("image_label"));
        ASSERT_TRUE(every && image);
        every->setCurrentIndex(every->count() - 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return image->pixmap(Qt::ReturnByValue).width() > 8; }, 5000))
            << "no display";
        every->setCurrentIndex(0);
        pages->setCurrentIndex(0);
    }

    // Parameter pages, left with Cancel.
    for (const char *name : c.params) {
        SCOPED_TRACE(name);
        QPushButton *b = command(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr);
        QStringList clamped;
        bool seen = false;
        modal.handlers.push_back([&](QDialog *d) {
            if (auto *pd = qobject_cast<ParamsDialog *>(d)) {
                seen = true;
                clamped = clampedEditors(pd);
                collectEditors(pd, shown);
            }
            d->reject();
        });
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen; }, 3000)) << "no parameter page";
        settle();
        for (const QString &e : clamped) ADD_FAILURE() << "clamped: " << e.toStdString();
    }

    // Stored records: every page's reads, then the first record of each list, and
    // every stabilisation record against its spectrum.
    QList<QAbstractItemView *> clicked;
    int stabilisations = 0;
    for (int i = 1; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QWidget *page = pages->widget(i);
        QList<QTabWidget *> inner = page->findChildren<QTabWidget *>();
        QTabWidget *sub = nullptr;
        for (QTabWidget *t : inner)
            if (t->isVisible() && t->count() > 0 && (!sub || t->count() > sub->count())) sub = t;
        for (int k = 0; k < (sub ? sub->count() : 1); ++k) {
            if (sub) sub->setCurrentIndex(k);
            QTest::qWait(20);
            for (QPushButton *b : page->findChildren<QPushButton *>())
                if (b->isVisible() && b->isEnabled() && b->text().startsWith(QLatin1String("Read"))) {
                    spectra.root = page;
                    spectra.mark();
                    QTest::mouseClick(b, Qt::LeftButton);
                    settle();
                    spectra.check(pages->tabText(i) + QStringLiteral(": ") + b->text());
                }
            // The lists' first records, each once (a record's details fill other views).
            const QList<QAbstractItemView *> views = page->findChildren<QAbstractItemView *>();
            for (QAbstractItemView *v : views)
                if (v->isVisible() && v->model() && v->model()->rowCount() > 0 && !clicked.contains(v) &&
                    !qobject_cast<QComboBox *>(v->parentWidget() ? v->parentWidget()->parentWidget() : nullptr)) {
                    clicked << v;
                    spectra.root = page;
                    spectra.mark();
                    clickRow(v, 0);
                    settle();
                    // A header's first section sorts its table: no record of its own is chosen.
                    const bool header = qobject_cast<QHeaderView *>(v);
                    spectra.check(pages->tabText(i) + QStringLiteral(": the first row of ") + v->objectName(), !header,
                                  header ? QStringList() : viewTexts(v, 1));
                    if (!header) grab(QStringLiteral("page%1_%2").arg(i).arg(v->objectName()));
                    if (!header)
                        stabilisations +=
                            checkStabilisations(page, v, pages->tabText(i) + QStringLiteral(": ") + v->objectName());
                }
        }
    }
    for (const Finding &f : findingsUnder(tab)) ADD_FAILURE() << f.where.toStdString() << ": " << f.what.toStdString();
    collectTrees(tab, shown);
    // A tab that keeps stabilisation records had its records looked at.
    EXPECT_EQ(stabilisations > 0, c.stabilisations) << stabilisations << " stabilisation records looked at";
    RecordProperty("stabilisations", stabilisations);

    for (const Expect &e : c.expect) {
        auto it = shown.find(QString::fromUtf8(e.row));
        if (it == shown.end()) {
            ADD_FAILURE() << e.row << ": not shown";
            continue;
        }
        const double v = firstNumber(it->second);
        EXPECT_TRUE(v >= e.low && v <= e.high)
            << e.row << " = " << it->second.toStdString() << ", not in [" << e.low << ", " << e.high << "]";
    }
}

// name, type, tab; parameter commands; start commands; live graph, panel Start;
// values of a known size; revision; stabilisation records with their spectra.
const PlayCase kCases[] = {
    {"Bw21",
     1,
     "BW21DeviceUI",
     {"Parameters"},
     {"Start measure"},
     true,
     false,
     {{"Peak position Cs", 53, 58}, {"FWHM of Cs-137", 6, 8.5}, {"Number of channels", 256, 256}}},
    {"Vn12",
     2,
     "VN12DeviceUI",
     {"Parameters"},
     {"Start measure"},
     true,
     false,
     {{"Number of channels", 1024, 1024},
      {"Peak position of Cs137", 21500, 22500},
      {"FWHM of Cs137", 600, 850},
      {"+3V", 2.9, 3.1},
      {"-3V", 2.9, 3.1}}},
    {"Unknown", 3, "UnknownDeviceUI", {}, {}, false, false, {}},
    {"Bw35", 4, "BW35DeviceUI", {"Parameters"}, {"Start measure"}, true, false, {}, -1, true},
    // An identification model (VN-8 with a Geiger-Mueller counter) reads the identification log.
    {"Bw3xIdentifying", 4, "BW35DeviceUI", {"Parameters"}, {"Start measure"}, true, false, {}, 0x00010106, true},
    {"Qx03v2", 5, "QX03V2DeviceUI", {}, {}, false, false, {}},
    {"Hz4",
     6,
     "HZ4DeviceUI",
     {"Parameters"},
     {"Start measure"},
     true,
     false,
     {{"Cal. Sec. Total 1", 1, 100}, {"Cal. Sec. Total 2", 1, 100}, {"Result", -50, 50}, {"Measure time", 10, 3600}}},
    // Its parameters and its start are the icon buttons at 0,0 and 3,0.
    {"Vn3", 8, "VN3DeviceUI", {"@0,0"}, {"@3,0"}, true, false, {{"HV", 100, 4000}, {"LLD", 10, 200}}},
    {"Vn20", 9, "VN20DeviceUI", {"Parameters"}, {}, true, false, {}, -1, true},
    {"Qx03v2Meter", 10, "QX03V2DeviceUI", {}, {}, false, false, {}},
    {"Pl2", 11, "PL2DeviceUI", {"Parameters"}, {}, false, false, {}},
    {"Hz8", 12, "HZ8DeviceUI", {"Parameters"}, {}, true, true, {}, -1, true},
    {"Qx07", 13, "QX07DeviceUI", {}, {}, false, false, {}},
    {"Vn20a", 14, "VN20ADeviceUI", {"Parameters"}, {}, true, false, {}},
    {"Vn16",
     15,
     "VN16DeviceUI",
     {"Parameters"},
     {},
     true,
     false,
     {{"HV", 500, 1200}, {"Gain", 0.5, 2}, {"Gamma/Gain", 0.5, 2}},
     -1,
     true},
    {"Vn14",
     16,
     "VN14DeviceUI",
     {"Parameters"},
     {"Start measure"},
     true,
     false,
     {{"HV exp", 5, 10}, {"FWHM of cs-137", 6, 8.5}, {"High voltage", 700, 1000}, {"Gain", 0.8, 1.3}}},
    {"F77av2", 17, "F77AV2DeviceUI", {"Params"}, {"Start meas"}, true, false, {}},
    {"AirFrame", 18, nullptr, {}, {}, false, false, {}},
    {"Vn19bg", 20, "VN19BGDeviceUI", {"Parameters"}, {}, true, false, {}, -1, true},
    {"Vn17",
     21,
     "VN17DeviceUI",
     {"Parameters"},
     {},
     true,
     false,
     {{"High voltage", 500, 1200}, {"Gain", 0.85, 2}},
     -1,
     true},
    {"Controller", 22, nullptr, {}, {}, false, false, {}},
    {"Vn8mk2", 23, "VN8MK2DeviceUI", {"Parameters"}, {}, true, true, {}, -1, true},
    {"Orv485", 72, "Orv485DeviceUI", {}, {}, false, false, {}},
};

INSTANTIATE_TEST_SUITE_P(EveryType, SimPlausible, ::testing::ValuesIn(kCases), testsupport::ByName());

// ---- What the instruments play to its end ---------------------------------------------

// Seconds of an instrument taken by `step` (its events), each awaited through `seen`.
void playSeconds(int seconds, const std::function<int()> &step, const std::function<int()> &seen)
{
    for (int i = 0; i < seconds; ++i) {
        const int before = seen();
        if (step() > 0) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return seen() > before; }, 3000)) << "second " << i;
        }
    }
}

QStringList firstColumn(QTreeWidget *t)
{
    QStringList out;
    for (int i = 0; i < t->topLevelItemCount(); ++i) out << t->topLevelItem(i)->text(0);
    return out;
}

// The BW-21's stabilisation steers its high voltage until Cs-137 sits where the
// probe's block says, and says so.
TEST_F(SimProgram, Bw21StabilisationBringsCesiumOntoItsPosition)
{
    ASSERT_TRUE(open(1));
    stopClock();
    auto *bw = qobject_cast<BW21DeviceUI *>(tab);
    ASSERT_NE(bw, nullptr);
    int spectra = 0;
    QObject::connect(bw->p1Protocol().get(), &P1Protocol::spectrumData, bw,
                     [&](std::shared_ptr<Spectrum>) { ++spectra; });
    QTest::mouseClick(command(QStringLiteral("Stabilization")), Qt::LeftButton);
    QPointer<BW21StabDialog> d = bw->findChild<BW21StabDialog *>();
    ASSERT_FALSE(d.isNull());
    d->findChild<QPushButton *>(QStringLiteral("next_button_1"))->click();
    for (int i = 0; i < 90 && !d.isNull() && d->isVisible(); ++i) {
        playSeconds(
            1, [&] { return orvsim::stepP1(*sim); }, [&] { return spectra; });
        // The result is told once the spectrum's handler returned.
        QCoreApplication::sendPostedEvents(d.data(), QEvent::MetaCall);
    }
    EXPECT_TRUE(d.isNull() || !d->isVisible()) << "still stabilising";
    EXPECT_TRUE(modal.texts().contains(QStringLiteral("Device succesfully calibrated.")))
        << modal.texts().join(" | ").toStdString();
    orvsim::P1Records p;
    sim->withInstrument([&](orvsim::Instrument &in) { p = in.state<orvsim::P1Records>(); });
    const double at = orvsim::p1Placement(p).gain * p.detector.mismatch * orvsim::detectorChannel(p.detector, 662) / 4;
    EXPECT_NEAR(at, orvsim::get16(p.replies[1013], 40) / 10.0, 0.6);
}

struct HandheldPlay {
    const char *name;
    int type;
    bool identify; // the tab offers an identification
};

void PrintTo(const HandheldPlay &c, std::ostream *os) { *os << c.name; }

class SimHandheldPlay : public SimProgram, public ::testing::WithParamInterface<HandheldPlay> {
protected:
    // Seconds of the running instrument, as orvane-sim takes them; the tab sees them in
    // order, so whatever the last one brings comes after all of them.
    void play(int seconds) { orvsim::stepHz8(*sim, seconds); }
};

// An assay, an identification and the Cs-137 stabilisation started from the tab run
// to their end, and their results reach the tab.
TEST_P(SimHandheldPlay, MeasurementsRunToTheirResults)
{
    const HandheldPlay &c = GetParam();
    ASSERT_TRUE(open(c.type));
    stopClock();
    modal.answers = {QMessageBox::No}; // the assay is not stored by itself
    QTest::mouseClick(command(QStringLiteral("Start Assay")), Qt::LeftButton);
    play(120);
    QTreeWidget *results = tab->form()->spectrum_summary;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return firstColumn(results) == QStringList({"K", "U", "Th"});
        },
        5000))
        << firstColumn(results).join(",").toStdString();
    EXPECT_TRUE(command(QStringLiteral("Start Assay"))->isEnabled()) << "the assay ended";

    if (c.identify) {
        QTest::mouseClick(command(QStringLiteral("Start Ident")), Qt::LeftButton);
        play(60);
        EXPECT_TRUE(QTest::qWaitFor([&] { return firstColumn(results).value(0) == QLatin1String("Cs-137"); }, 5000))
            << firstColumn(results).join(",").toStdString();
    }

    bool stabilised = false;
    modal.handlers.push_back([&](QDialog *d) {
        d->findChild<QPushButton *>(QStringLiteral("btn_start_stop"))->click();
        play(60);
        const auto labels = d->findChildren<QLabel *>();
        stabilised = QTest::qWaitFor(
            [&] {
                return std::any_of(labels.begin(), labels.end(),
                                   [](QLabel *l) { return l->text() == QLatin1String("CS stabilization succesfull"); });
            },
            5000);
        d->reject();
    });
    QTest::mouseClick(command(QStringLiteral("CS stabilization")), Qt::LeftButton);
    EXPECT_TRUE(stabilised);
}

INSTANTIATE_TEST_SUITE_P(Families, SimHandheldPlay,
                         ::testing::Values(HandheldPlay{"Vn16", 15, true}, HandheldPlay{"Vn17", 21, false}),
                         testsupport::ByName());

// The VN-20's pads follow the pad calibration's rows, so that the background pad
// reads as background and every pad as itself.
TEST_F(SimProgram, Vn20PadCalibrationMeasuresEachRowOnItsPad)
{
    orvsim::ProgramOptions o;
    o.type = 9;
    ASSERT_TRUE(open(o));
    stopClock();
    auto *vn20 = qobject_cast<VN20DeviceUI *>(tab);
    ASSERT_NE(vn20, nullptr);
    int statuses = 0;
    QObject::connect(vn20->p10Protocol().get(), &P10Protocol::statusChanged, vn20, [&](P10_status) { ++statuses; });
    QTest::mouseClick(command(QStringLiteral("Pad calibration")), Qt::LeftButton);
    auto *w = qobject_cast<VN20PadCalibWizard *>(vn20->tool());
    ASSERT_NE(w, nullptr);
    auto *table = w->page(0)->findChild<QTableWidget *>(QStringLiteral("table"));
    ASSERT_NE(table, nullptr);
    for (int row = 0; row < 4; ++row) {
        qobject_cast<QSpinBox *>(table->cellWidget(row, 2))->setValue(5);
        auto *measure = qobject_cast<QPushButton *>(table->cellWidget(row, 3));
        QTest::mouseClick(measure, Qt::LeftButton);
        for (int s = 0; s < 12 && !measure->isEnabled(); ++s)
            playSeconds(
                1,
                [&] {
                    orvsim::stepVn20(*sim);
                    return 1;
                },
                [&] { return statuses; });
        ASSERT_TRUE(measure->isEnabled()) << "row " << row << " still measuring";
    }
    // Each pad's spectrum is richest in its own element's window (K 1370-1570 keV, U
    // 1660-1860, Th 2410-2810; 6 keV channels).
    auto *measured = qobject_cast<PadMeasurePage *>(w->page(0));
    ASSERT_NE(measured, nullptr);
    double rate[4][3] = {};
    for (int row = 0; row < 4; ++row) {
        const std::shared_ptr<Spectrum> sp = measured->spectrum(row);
        ASSERT_TRUE(sp && sp->liveTime() > 0) << "row " << row;
        const double windows[3][2] = {{1370, 1570}, {1660, 1860}, {2410, 2810}};
        for (int k = 0; k < 3; ++k) {
            double sum = 0;
            for (int i = 0; i < sp->data().size(); ++i)
                if (i * 6.0 >= windows[k][0] && i * 6.0 <= windows[k][1]) sum += sp->data()[i];
            rate[row][k] = sum / double(sp->liveTime());
        }
    }
    for (int k = 0; k < 3; ++k)
        for (int row = 0; row < 4; ++row) {
            if (row == k) continue;
            EXPECT_GT(rate[k][k], 2 * rate[row][k]) << "window " << k << ", pad row " << row;
        }
    QTest::mouseClick(w->button(QWizard::NextButton), Qt::LeftButton);
    ASSERT_EQ(w->currentId(), 1);
    auto *matrix = w->page(1)->findChild<QTableWidget *>(QStringLiteral("conc_matrix"));
    ASSERT_NE(matrix, nullptr);
    const auto cell = [&](int r, int c) { return matrix->item(r, c) ? matrix->item(r, c)->text().toDouble() : -1; };
    // Rows K, U, Th and background pad; columns K %, U ppm, Th ppm: each pad's own element dominates.
    EXPECT_NEAR(cell(0, 0), 6.1, 1.5);
    EXPECT_NEAR(cell(1, 1), 30.4, 8);
    EXPECT_NEAR(cell(2, 2), 60.2, 15);
    EXPECT_LT(std::abs(cell(3, 0)), 1.5) << "background pad, K";
    EXPECT_LT(std::abs(cell(3, 1)), 2.0) << "background pad, U";
    EXPECT_LT(std::abs(cell(3, 2)), 4.0) << "background pad, Th";
    w->close();
}

// --probe: the ORV-485 reports its plugged probe 2 s after the console's first
// request on the line, over TCP and over a pty alike: a pty is there long before a
// console opens it, and the report must not go out to nobody. The program runs on
// a clock of the test's own, 100 ms a tick, so the 2 s are the program's and no
// busy machine moves them.
class SimOrv485Probe : public SimProgram, public ::testing::WithParamInterface<bool> {
protected:
    bool overPty() const { return GetParam(); }
    // A new console on the line.
    bool connect()
    {
        panel = std::make_unique<DevicePanel>();
        const std::string conn = overPty() ? sim->ptyConnString() : sim->tcpConnString();
        if (!panel->init(QString::fromStdString(conn))) return false;
        if (!QTest::qWaitFor([&] { return panel->status() != DevicePanel::CONNECTING; }, 5000)) return false;
        orv = qobject_cast<Orv485DeviceUI *>(panel->deviceUI());
        return panel->status() == DevicePanel::CONNECTED && orv;
    }
    bool says(const char *what) const { return orv && orv->notice()->text().contains(QLatin1String(what)); }
    // Runs the program's ticks until the tab says `what`, or the program's clock
    // passed `withinMs` from the console's first request: the program's clock then.
    long long waitFor(const char *what, long long withinMs)
    {
        QTest::qWaitFor([&] { return says(what) || (firstAsked >= 0 && now - firstAsked > withinMs); }, 120000);
        return now;
    }
    Orv485DeviceUI *orv = nullptr;
    long long now = 0;         // the program's clock
    long long firstAsked = -1; // on it, the first tick that saw the present console's requests
    int session = 0;
    int ticksRun = 0;
};

TEST_P(SimOrv485Probe, ReportsThePluggedProbeToEachConsoleThatComes)
{
    orvsim::ProgramOptions o;
    o.type = 72;
    o.probe = true;
    program = std::make_unique<orvsim::Program>(o);
    ASSERT_TRUE(program->valid());
    sim = std::make_unique<orvsim::Simulator>(program->config());
    program->prepare(*sim);
    if (overPty())
        ASSERT_FALSE(sim->openPty().empty());
    else
        ASSERT_GT(sim->listenTcp(), 0);
    ticks = std::make_unique<QTimer>();
    QObject::connect(ticks.get(), &QTimer::timeout, [this] {
        now += 100;
        const orvsim::Simulator::LineUse line = sim->lineUse();
        if (line.session != session || line.consoles == 0) {
            session = line.session;
            firstAsked = -1;
        }
        if (line.consoles > 0 && line.requests > 0 && firstAsked < 0) firstAsked = now;
        program->run(*sim, now);
        ++ticksRun;
    });
    ticks->start(100);
    // The line waits for its console longer than the report's delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return now >= 2500; }, 60000));
    EXPECT_EQ(sim->lineUse().consoles, 0);

    ASSERT_TRUE(connect());
    long long told = waitFor("Probe connected.", 6000);
    ASSERT_TRUE(says("Probe connected.")) << orv->notice()->text().toStdString();
    EXPECT_GE(told - firstAsked, 2000) << "reported before 2 s of the console's first request had passed";
    program->toggleProbe(*sim);
    EXPECT_TRUE(QTest::qWaitFor([&] { return says("Probe disconnected."); }, 10000));

    // Plugged again, the probe stays plugged across a reconnection: the adaptor
    // reports it to the new console too (the probe behind it is not played).
    program->toggleProbe(*sim);
    orv = nullptr;
    panel.reset();
    paneltest::drain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim->lineUse().consoles == 0; }, 10000));
    // The program sees the console go.
    const int seen = ticksRun;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticksRun > seen; }, 10000));
    ASSERT_TRUE(connect());
    EXPECT_TRUE(says("Probe disconnected.")) << "a fresh connection";
    told = waitFor("Probe connected.", 6000);
    ASSERT_TRUE(says("Probe connected.")) << orv->notice()->text().toStdString();
    EXPECT_GE(told - firstAsked, 2000);
}

INSTANTIATE_TEST_SUITE_P(Transports, SimOrv485Probe, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Pty" : "Tcp"; });

// orvane-sim's VN-20A starts an accumulation at power-on; once the tab stops it, it
// stays stopped second after second until it is started again.
TEST_F(SimProgram, Vn20aKeepsAStoppedAccumulationStopped)
{
    ASSERT_TRUE(open(14));
    stopClock();
    auto *vn = qobject_cast<VN20ADeviceUI *>(tab);
    ASSERT_NE(vn, nullptr);
    int accumulated = 0;
    QObject::connect(vn->p14Protocol().get(), &P14Protocol::accumulatedSpectrumData, vn,
                     [&](std::shared_ptr<Spectrum>) { ++accumulated; });
    long long now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // Seconds of the instrument; how many accumulated spectra reached the tab.
    const auto seconds = [&](int n) {
        const int before = accumulated;
        for (int i = 0; i < n; ++i) {
            now += 1000;
            program->run(*sim, now);
        }
        QTest::qWait(300);
        return accumulated - before;
    };
    seconds(1);
    ASSERT_GT(seconds(2), 0) << "no accumulation from power-on";
    const auto layerButton = [&](const char *text) -> QPushButton * {
        for (QPushButton *b : vn->spectrumPanel()->findChildren<QPushButton *>())
            if (b->text() == QLatin1String(text)) return b;
        return nullptr;
    };
    QPushButton *stop = layerButton("Stop Accumulate");
    ASSERT_NE(stop, nullptr);
    QTest::mouseClick(stop, Qt::LeftButton);
    QTest::qWait(100);
    EXPECT_EQ(seconds(4), 0) << "the stopped accumulation came back";
    QPushButton *start = layerButton("Start Accumulate");
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_GT(seconds(2), 0) << "a start starts it again";
}

// The table covers every device type the program offers.
TEST(SimPlausibleTable, CoversEveryTypeTheProgramOffers)
{
    std::set<int> offered, covered;
    for (const orvsim::ProgramType &t : orvsim::programTypes()) offered.insert(t.type);
    for (const PlayCase &c : kCases) covered.insert(c.type);
    EXPECT_EQ(covered, offered);
}

} // namespace
