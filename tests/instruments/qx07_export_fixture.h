/*
 * Builds known example records, loads them into a simulated instrument, runs the page's export
 * through its button, and reads the written files back as names, text, bytes or parsed CSV. The
 * free functions make record parts with fixed values, which addFixture() places in slots. Settings
 * are the shared state: SetUp() resets them, and a test that wants another delimiter sets it after
 * that and before exportInto(). The readers only look at the disk, so they have to follow the
 * export.
 */
#ifndef ORVANE_TESTS_INSTRUMENTS_QX07_EXPORT_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_QX07_EXPORT_FIXTURE_H

// The QX-07 page on a simulated instrument holding one record of every kind the
// export writes (measurements with a position, note and picture; an
// induced-polarisation measurement; a three-frequency measurement; boreholes of
// both layouts), and the outside readers the tests check the files with.

#include "tests/instruments/qx07_fixture.h"
#include "tests/support/temp_dir.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <map>

namespace qx07test {

// The constructor with pointer and length copies the bytes, zero bytes included, so the result may
// outlive `b`.
inline QByteArray qbytes(const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size())); }

inline Measurement valuesWith(std::vector<float> v, int32_t diamCorr)
{
    Measurement m = values(std::move(v));
    m.diamCorr = diamCorr;
    return m;
}

// Most fractions here, such as 12.25 and 0.125, are exact in binary, so they print without float
// noise. 999.96 is not, and rounding it to one decimal carries over to 1000.0.
inline orvsim::qx07::Ip ipExample()
{
    orvsim::qx07::Ip p;
    p.mIp = 10;
    p.mx = 12.25f;
    p.mxError = 0.125f;
    p.mxFit = 11.5f;
    p.mxFitError = 0.25f;
    p.fitCalculation = 1;
    p.mUser = 9.75f;
    p.mUserError = 0.5f;
    p.proMode = 1;
    p.resistivity = 1500;
    p.resistance = 999.96f;
    p.voltage = 12500;
    p.current = 1500;
    p.totalTau = 0.0125f;
    p.tau[0] = 0.001f;
    p.tau[1] = 0.01f;
    p.tau[2] = 0.1f;
    p.exponent[0] = 0.5f;
    p.exponent[1] = 1.5f;
    p.exponent[2] = 2.5f;
    p.sampleLength = 10.5f;
    p.halfCore = 1;
    p.measureTime = 500;
    p.stacks = 4;
    p.deltaT = 0.0005f;
    p.t0 = 0.0005f;
    p.windowTime = {0.001f, 0.002f, 0.004f};
    p.windowValue = {5, 4, 3};
    p.raw = {1000, 990, 980, 900, 500};
    return p;
}

// The lists are taken as given and their lengths are not compared. threeFrequencyExample() uses
// this to pair three values with two `gps` rows, and to leave `gps` empty in its second sequence.
inline orvsim::qx07::Sequence3f sequence3f(uint16_t kind, int64_t base, std::vector<float> v,
                                           std::vector<uint16_t> states, std::vector<int64_t> diffs,
                                           std::vector<std::vector<float>> gps = {})
{
    orvsim::qx07::Sequence3f s;
    s.kind = kind;
    s.base = base;
    s.values = std::move(v);
    s.states = std::move(states);
    s.diffs = std::move(diffs);
    s.gps = std::move(gps);
    return s;
}

inline orvsim::qx07::ThreeFrequency threeFrequencyExample()
{
    orvsim::qx07::ThreeFrequency t;
    t.group = 2;
    t.sequences = {sequence3f(32, 1000, {0.5f, 0.25f, 0.125f}, {0, 3, 0}, {10, 20, 30},
                              {{49.5f, 16.25f, 230}, {49.5f, 16.25f, 0}}),
                   sequence3f(35, 2000, {1.5f, 2.5f}, {1, 2}, {-5, -6})};
    // Only under the name with "c" on a FatFs instrument.
    t.sequences[1].cName = true;
    return t;
}

inline orvsim::qx07::BoreholeEntry entry(float depth, int32_t type, const Bytes &payload)
{
    return {depth, type, payload};
}

class Qx07ExportTest : public Qx07Test {
protected:
    void SetUp() override
    {
        // The clear must come before delimiter(0), or it would erase the value just written. It
        // also drops what an earlier test left in the settings.
        Qx07Test::SetUp();
        QSettings().clear();
        delimiter(0);
    }

    // What the instrument holds, in slots 0 to 4; the voice notes are real WAV files.
    void addFixture()
    {
        // The text holds a semicolon and quotes, so a CSV writer has to quote it: with a semicolon
        // delimiter the field becomes "Core; ""A""".
        add(0, RecordBuilder(7)
                   .discrete(0, values({1, 3}))
                   .scanner(28, valuesWith({0.5f, 1.25f}, 0x81))
                   .gps(49.5f, 16.25f, 231.5f)
                   .density(2.6f)
                   .text("Core; \"A\"")
                   .voiceNote(note)
                   .picture(orvsim::qx07::demoJpeg()));
        add(1, RecordBuilder(8, {2024, 5, 18, 9, 5, 7}).ip(ipExample()));
        add(2, RecordBuilder(9).threeFrequency(threeFrequencyExample(), 5));
        add(3, RecordBuilder(10).borehole(boreholeB1()));
        add(4, RecordBuilder(11).borehole2(boreholeB2(), 3));
    }
    orvsim::qx07::Borehole boreholeB1() const
    {
        orvsim::qx07::Borehole b;
        b.name = "B1";
        b.entries = {entry(1.5f, 0, orvsim::qx07::discretePayload(values({0.25f, 0.5f}))),
                     entry(1.5f, 15, orvsim::qx07::demoJpeg())};
        return b;
    }
    orvsim::qx07::Borehole boreholeB2() const
    {
        orvsim::qx07::Borehole b;
        b.name = "B2";
        // The depths test rounding and order. To two decimals 1.004 and 1.009 become 1.00 and
        // 1.01, but to one decimal both are 1.0. 1.999 stands after 2.0, so depths do not simply
        // ascend, and it separates two type 3 entries at 2.0 that have two values and one.
        b.entries = {entry(1.004f, 16, orvsim::qx07::boreholeTextPayload("x;y")),
                     entry(1.009f, 16, orvsim::qx07::boreholeTextPayload("b;c")),
                     entry(2.0f, 3, orvsim::qx07::discretePayload(valuesWith({2, 4}, 0x82))),
                     entry(1.999f, 12, orvsim::qx07::gpsPayload(1.5f, 2.25f, 10)),
                     entry(2.0f, 3, orvsim::qx07::discretePayload(values({1}))),
                     entry(3.0f, 6, orvsim::qx07::scannerPayload(values({1, 2}))),
                     entry(3.0f, 13, note)};
        return b;
    }

    void delimiter(int value) { QSettings().setValue("Application/Export/Delimiter", value); }
    // Presses "Export data" and chooses `into`.
    void exportInto(const QString &into)
    {
        // The answer has to be queued before the click, because the click runs the export and its
        // folder dialog before it returns. The page must already be open for the button to be
        // found.
        modal.files = {into};
        button("export_data_btn")->click();
    }
    QString folderIn(const QString &chosen) const { return chosen + "/qx07_0013/"; }

    // Every file under the folder, relative, in order.
    static QStringList tree(const QString &folder)
    {
        QStringList out;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
        // QDirIterator promises no order, so sorting makes the list comparable. Folders are not
        // listed, so an empty one leaves no trace here.
        out.sort();
        return out;
    }
    static std::string text(const QString &path)
    {
        QFile f(path);
        // Opened without text translation, so line endings stay as written. The marker tells a
        // file that cannot be opened from an empty one, which data() does not.
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }
    static QByteArray data(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every CSV file under the folder as Python's csv module reads it (strict
    // quoting), by relative path; empty when a file does not parse.
    static std::map<QString, std::vector<QStringList>> pythonCsv(const QString &folder, const QString &delimiter)
    {
        // With -c, sys.argv[0] is "-c", so the folder and delimiter are arguments 1 and 2. The
        // delimiter must be a single character, or csv.reader raises. json.dumps escapes non-ASCII
        // text, so the output does not depend on the console encoding.
        static const char *const kScript =
            "import csv, json, os, sys\n"
            "root, d = sys.argv[1], sys.argv[2]\n"
            "out = {}\n"
            "for base, dirs, files in os.walk(root):\n"
            "    for f in files:\n"
            "        if f.endswith('.csv'):\n"
            "            p = os.path.join(base, f)\n"
            "            with open(p, newline='', encoding='utf-8') as h:\n"
            "                out[os.path.relpath(p, root)] = list(csv.reader(h, delimiter=d, strict=True))\n"
            "print(json.dumps(out))\n";
        QProcess p;
        p.start("python3", {"-c", kScript, folder, delimiter});
        std::map<QString, std::vector<QStringList>> out;
        // An exception in the script gives a non-zero exit code, so one bad file empties the whole
        // result. A missing python3 or a run over 20 seconds does the same, as does a folder
        // without CSV files, so tests should expect specific entries.
        if (!p.waitForFinished(20000) || p.exitCode() != 0) return out;
        const QJsonObject files = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        for (auto it = files.begin(); it != files.end(); ++it) {
            std::vector<QStringList> rows;
            for (const QJsonValue &row : it.value().toArray()) {
                QStringList cells;
                for (const QJsonValue &c : row.toArray()) cells << c.toString();
                rows.push_back(cells);
            }
            out[it.key()] = rows;
        }
        return out;
    }
    Bytes tone(double seconds, int frequency)
    {
        // The name comes from the frequency, for example tone440.wav, so two tones of the same
        // frequency share one path.
        return soxTone(QString::fromStdString(dir.file("tone" + std::to_string(frequency) + ".wav")), seconds,
                       frequency);
    }

    // Must stay declared before `note`: members are initialised in declaration order, and the
    // initialiser of `note` calls tone(), which needs this folder. That happens at construction,
    // before SetUp().
    testsupport::TempDir dir;
    Bytes note = tone(0.2, 440);
};

} // namespace qx07test

#endif
