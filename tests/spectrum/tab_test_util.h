#ifndef ORVANE_TESTS_SPECTRUM_TAB_TEST_UTIL_H
#define ORVANE_TESTS_SPECTRUM_TAB_TEST_UTIL_H

// Helpers for the spectrum tab tests: console lines as plain text, synthetic
// spectra as Spectrum records and .spc files, and answering the tab's dialogs
// through their own widgets.

#include "app/console.h"
#include "device/spectrum.h"
#include "spectrum/simple_spectrum_serializer.h"
#include "tests/analysis/synth_spectrum.h"
#include "tests/spectrum/graph_test_util.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QSignalSpy>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextStream>
#include <QTimer>

#include <memory>
#include <vector>

namespace tabtest {

// Collects the console lines logged while it lives, without time stamps.
class ConsoleCapture {
public:
    ConsoleCapture() : m_spy(&Console::helper(), &app_detail::ConsoleHelper::appendText)
    {
        static bool registered = false;
        if (!registered) {
            Console::addLevel("MAIN", Console::RED, Console::BOLD);
            Console::addLevel("DEVICES", Console::BLUE, Console::PLAIN);
            registered = true;
        }
        Console::create(&m_edit);
    }
    QStringList lines()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QStringList out;
        for (const QList<QVariant> &args : m_spy) {
            QString text = QTextDocumentFragment::fromHtml(args.at(0).toString()).toPlainText();
            const int stamp = text.indexOf(QLatin1String("> "));
            if (text.startsWith(QLatin1Char('<')) && stamp >= 0) text = text.mid(stamp + 2);
            out << text.trimmed();
        }
        return out;
    }
    bool contains(const QString &part)
    {
        for (const QString &l : lines())
            if (l.contains(part)) return true;
        return false;
    }
    void clear() { m_spy.clear(); }

private:
    QTextEdit m_edit;
    QSignalSpy m_spy;
};

inline QVector<int> toVector(const std::vector<int32_t> &v) { return QVector<int>(v.begin(), v.end()); }

// A noisy 1024-channel spectrum (3 keV per channel) with lines at the energies.
inline QVector<int> linesAt(std::initializer_list<std::pair<double, double>> lines, double flat = 20,
                            unsigned seed = 7)
{
    synth::Spectrum s;
    s.flat = flat;
    s.slope_amp = 400;
    s.slope_len = 120;
    s.seed = seed;
    for (const auto &l : lines) s.lines.push_back(synth::line_at(l.first, l.second));
    return toVector(synth::make(s));
}

inline std::shared_ptr<Spectrum> spectrumOf(const QVector<int> &counts, const QString &label,
                                            unsigned long long live = 300000000, float fwhm = 8)
{
    auto s = std::make_shared<Spectrum>(counts, 0u, 0u, 0u, 0u, fwhm);
    s->setLiveTime64(live);
    s->setClockTime64(live + 1000);
    s->setProperty("label", label);
    return s;
}

inline bool writeSpc(const QString &path, const std::shared_ptr<Spectrum> &s)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QTextStream out(&f);
    out << SimpleSpectrumSerializer(s);
    return true;
}

// Notes every modal widget of type T that shows while it lives, and closes
// it; for checks that a dialog does not appear, where an answer left waiting
// would outlive the test.
template <class T>
class ModalWatch {
public:
    ModalWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (T *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
                ++m_seen;
                w->close();
            }
        });
        m_timer.start(5);
    }
    int seen() const { return m_seen; }

private:
    QTimer m_timer;
    int m_seen = 0;
};

// Answers the next "Select spectrum" dialog with the given slot indexes (in
// the order of its choices), or cancels it; `shown` gets the choices' texts.
inline void answerSelect(std::vector<int> choices, QStringList *shown = nullptr)
{
    testsupport::whenModal<QDialog>([choices, shown](QDialog *d) {
        const QList<QComboBox *> boxes = d->findChildren<QComboBox *>();
        if (shown) {
            shown->clear();
            for (QComboBox *b : boxes) *shown << b->currentText();
        }
        if (choices.empty()) {
            d->reject();
            return;
        }
        for (size_t i = 0; i < choices.size() && i < static_cast<size_t>(boxes.size()); ++i)
            boxes[static_cast<int>(i)]->setCurrentIndex(choices[i]);
        if (QPushButton *ok = graphtest::buttonWithText(d, QStringLiteral("Ok"))) ok->click();
    });
}

} // namespace tabtest

#endif
