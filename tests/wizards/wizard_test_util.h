#ifndef ORVANE_TESTS_WIZARDS_WIZARD_TEST_UTIL_H
#define ORVANE_TESTS_WIZARDS_WIZARD_TEST_UTIL_H

// Shared pieces of the wizard tests: synthetic spectra as the instruments
// deliver them, the cells of the measuring tables, and a record of the calls
// a fake subclass received.

#include "device/spectrum.h"
#include "tests/analysis/synth_spectrum.h"
#include "tests/support/qt_test_env.h"

#include <QAbstractButton>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <QTextStream>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace wiztest {

inline QVector<int> toVector(const std::vector<int32_t> &v) { return QVector<int>(v.begin(), v.end()); }

// Lines (energy keV, counts) on a detector whose gain puts energy E at
// channel E / 3 * gain, over a falling background, without noise unless a
// seed is given.
inline QVector<int> linesAt(std::initializer_list<std::pair<double, double>> lines, double gain = 1.0,
                            int channels = 1024, double fwhmPercent = 7.5, unsigned seed = 0)
{
    synth::Spectrum s;
    s.channels = channels;
    s.flat = 5;
    s.slope_amp = 100;
    s.slope_len = 80 * channels / 1024.0;
    s.noise = seed != 0;
    s.seed = seed;
    const double a1 = 3.0 * 1024.0 / channels / gain;
    for (const auto &l : lines) s.lines.push_back(synth::line_at(l.first, l.second, fwhmPercent, a1, 0, channels));
    return toVector(synth::make(s));
}

// One live spectrum as a protocol hands it on.
inline std::shared_ptr<Spectrum> live(const QVector<int> &counts, unsigned liveUs = 1000000, unsigned clockUs = 1010000,
                                      float fwhm = 7.5f, unsigned total = 0)
{
    return std::make_shared<Spectrum>(counts, liveUs, clockUs, total, 1, fwhm);
}

inline QVector<int> flat(int channels, int value) { return QVector<int>(channels, value); }

inline void clickCell(QTableWidget *t, int row, int column)
{
    auto *b = qobject_cast<QAbstractButton *>(t->cellWidget(row, column));
    ASSERT_NE(b, nullptr) << row << "," << column;
    b->click();
}

inline QColor rowColour(QTableWidget *t, int row, int column = 0)
{
    QTableWidgetItem *item = t->item(row, column);
    return item ? item->background().color() : QColor();
}

inline QString cellText(QTableWidget *t, int row, int column)
{
    QTableWidgetItem *item = t->item(row, column);
    return item ? item->text() : QString();
}

inline QStringList fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

inline bool writeText(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(text.toUtf8()) == text.toUtf8().size();
}

// An .spc text: times, counts, and the trailer given (empty: none).
inline QString spcText(unsigned long long live, unsigned long long clock, const QVector<int> &counts,
                       const QString &trailer = QStringLiteral("7.50 0.000000 3.000000 0.000000"))
{
    QString s = QString::number(live) + '\n' + QString::number(clock) + '\n';
    for (int c : counts) s += QString::number(c) + '\n';
    if (!trailer.isEmpty()) s += trailer + '\n';
    return s;
}

// Row colours of the measuring tables.
const QColor kMeasuring(210, 50, 50);
const QColor kHolds(0, 255, 0);
const QColor kEmpty(255, 255, 255);

inline void settle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

} // namespace wiztest

#endif
