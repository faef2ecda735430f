// The QX-07 "Export data" walk on a simulated instrument in both storage schemes:
// the files of every kind of record, read back by outside tools; how failures,
// a cancel and hostile names end; the extraction from copied record files.
#include "tests/instruments/qx07_export_fixture.h"

#include <QDir>
#include <QImageReader>
#include <QProgressDialog>
#include <QStandardItemModel>
#include <QTimer>

#include <atomic>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// GoogleTest finds this by argument-dependent lookup and then prints failed comparisons as text.
// It has to stand in the global namespace, where QString lives; inside the unnamed namespace below
// the lookup would miss it.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using namespace qx07test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// The degree sign as its two UTF-8 bytes, whatever encoding the source is read in.
const char *const kDeg = "\xc2\xb0";

// Puts a degree sign for each ~, so 49~30'0.00N reads as 49 degrees 30 minutes north. Spelled
// inline, the hex escape would swallow the digits that follow it. A text that needs a real ~
// cannot go through here.
std::string deg(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == '~')
            out += kDeg;
        else
            out += c;
    }
    return out;
}

class Qx07Export : public Qx07ExportTest {};

// The fixture's records are exported once in each scheme and the folder is compared as a whole:
// first the list of files, then the contents of the text files and the bytes of notes and
// pictures.
TEST_F(Qx07Export, EveryKindOfRecordInBothSchemes)
{
    ASSERT_FALSE(note.empty()) << "sox makes the fixture";
    addFixture();
    open();
    delimiter(0);
    // The description is the text Core; "A", which holds both the delimiter and quotes, so the
    // field is quoted and its inner quotes are doubled. A latitude of 49.5 is written as 49
    // degrees 30 minutes.
    const std::string measurementRow =
        deg("7;2024/05/17;13:45:30;MEAS SUSC 1kHz, SCANNER COND 10kHz PIN;2.60 g/cm3;49~30'0.00N;16~15'0.00E;"
            "231.5m;\"Core; \"\"A\"\"\"\n");
    // Nine columns. A missing value is written as -, or as nothing in the type column, so the rows
    // keep their number of fields.
    const std::string title = "Record ID;Date;Time;Meas Type;Density;Latitude;Longitude;Altitude;Description\n";
    const struct {
        const char *version;
        std::string kappa;
        // Paths relative to the export's folder, in the order tree() gives them. An extra file
        // fails the comparison just like a missing one.
        QStringList files;
        // The value lines and the average of the samples 1 and 3. The mean is 2 and the sample
        // deviation is the root of 2 / (2 - 1), 1.4142. The FatFs scheme writes the average with
        // four decimals, the circle buffer with nine.
        std::string discrete;
    } cases[] = {
        {"1.13",
         title + measurementRow + "8;2024/05/18;09:05:07;IP;-;-;-;-;-\n" +
             "9;2024/05/17;13:45:30;3 Frequencies;-;-;-;-;-\n" + "10;2024/05/17;13:45:30;Borehole - B1;-;-;-;-;-\n" +
             "11;2024/05/17;13:45:30;Borehole - B2;-;-;-;-;-\n",
         {"3freq_9/1_frequency_1khz.csv", "borehole_10_B1/borehole_B1.csv", "borehole_10_B1/picture_1.50m.jpg",
          "borehole_10_B1/qx07_meas_susc_1khz_1.50m.csv", "borehole_11_B2/borehole_B2.csv",
          "borehole_11_B2/qx07_meas_cond_1khz_2.00m.csv", "borehole_11_B2/qx07_meas_cond_1khz_2.00m_2.csv",
          "borehole_11_B2/qx07_scanner_susc_1khz_3.00m.csv", "borehole_11_B2/qx07_voice_note_3.00m.wav", "ip_8.csv",
          "ip_raw_data_record_8.csv", "ip_window_data_record_8.csv", "kappa.csv", "picture_7.jpg",
          "qx07_7_meas_susc_1khz.csv", "qx07_7_scanner_cond_10khz_pin.csv", "qx07_7_voice_note.wav"},
         "1;1 10-3SI;-\n2;3 10-3SI;-\n-;-;2.0000 +/- 1.4142 10-3SI\n"},
        // The circle buffer has no type-30 boreholes, and its three-frequency
        // block names no type.
        {"1.20",
         title + measurementRow + "8;2024/05/18;09:05:07;IP;-;-;-;-;-\n" + "9;2024/05/17;13:45:30;;-;-;-;-;-\n" +
             "10;2024/05/17;13:45:30;;-;-;-;-;-\n" + "11;2024/05/17;13:45:30;Borehole - B2;-;-;-;-;-\n",
         {"3freq_9/1_frequency_1khz.csv", "borehole_11_B2/borehole_B2.csv",
          "borehole_11_B2/qx07_meas_cond_1khz_2.00m.csv", "borehole_11_B2/qx07_meas_cond_1khz_2.00m_2.csv",
          "borehole_11_B2/qx07_scanner_susc_1khz_3.00m.csv", "borehole_11_B2/qx07_voice_note_3.00m.wav", "ip_8.csv",
          "ip_raw_data_record_8.csv", "ip_window_data_record_8.csv", "kappa.csv", "picture_7.jpg",
          "qx07_7_meas_susc_1khz.csv", "qx07_7_scanner_cond_10khz_pin.csv", "qx07_7_voice_note.wav"},
         "1;1.000000000 10-3SI;-\n2;3.000000000 10-3SI;-\n-;-;2.000000000 +/- 1.414213562 10-3SI\n"},
    };
    QStringList pictures;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        firmware(c.version);
        const QString chosen = QString::fromStdString(dir.file(c.version));
        ASSERT_TRUE(QDir().mkpath(chosen));
        exportInto(chosen);
        // The export makes its own folder inside the chosen one. The path returned here ends in a
        // slash, so file names can be appended directly.
        const QString f = folderIn(chosen);
        EXPECT_EQ(tree(f), c.files);
        EXPECT_EQ(text(f + "kappa.csv"), c.kappa);
        EXPECT_EQ(text(f + "qx07_7_meas_susc_1khz.csv"),
                  "Record_Id;7\nDiameter corr.;Nonecm \nPin;No\nFrequency;1 kHz\nMeasurement;Discrete\n"
                  "Type;Susceptibility\n\n#;Value;Avg\n" +
                      c.discrete);
        // A scanner's table has neither the Avg column nor the closing average line of the
        // discrete one above.
        EXPECT_EQ(text(f + "qx07_7_scanner_cond_10khz_pin.csv"),
                  "Record_Id;7\nDiameter corr.;1cm Split\nPin;No\nFrequency;10 kHz\nMeasurement;Scanner\n"
                  "Type;Conductivity\n\n#;Value\n1;0.5 S/m\n2;1.25 S/m\n");
        // Notes and pictures as the instrument stored them, which the outside readers take.
        EXPECT_TRUE(data(f + "qx07_7_voice_note.wav") == qbytes(note));
        EXPECT_TRUE(soxiReads(f + "qx07_7_voice_note.wav"));
        EXPECT_TRUE(data(f + "picture_7.jpg") == qbytes(orvsim::qx07::demoJpeg()));
        pictures << f + "picture_7.jpg";

        // One row of 28 fields under 28 titles, with no line end after it. The date is day first
        // here and year first in kappa.csv.
        EXPECT_EQ(text(f + "ip_8.csv"),
                  "Record_Id;Date;Time;M IP [mV/V];Mx [mV/V];Mx Fit [mV/V];M User [mV/V];Resistivity[ohm.m];"
                  "Resistance[ohm];Voltage [V];Current;Total Tau;Tau 1 [ms];Tau 2 [ms];Tau 3 [ms];A;B;C;"
                  "Sample Lenght;Sample Diameter;Sample Half Core;Measure Time;Stacks;Delta T;Data Lenght;"
                  "Windows count;Pro Mode;Fit calculation\n"
                  "8;18.05.2024;09:05:7;10.00;12.25 +/- 0.125;11.50 +/- 0.250;9.75 +/- 0.500;1.5k;1000.0;12.5;"
                  "1.5 mA;12.5 ms; 1;10;100;0.5;1.5;2.5;10.5 cm;-;Yes;500;4;500 us;5;3;Yes;Yes");
        // The row above says Data Lenght 5 and Windows count 3, and the next two files hold just
        // as many data lines: five raw samples and three windows.
        EXPECT_EQ(text(f + "ip_raw_data_record_8.csv"), "1000\n990\n980\n900\n500\n");
        EXPECT_EQ(text(f + "ip_window_data_record_8.csv"), "T0 [ms];0.5\n1;1;5\n2;2;4\n3;4;3\n");

        // The titles stop at Altitude without a delimiter while the data lines end with one, so a
        // CSV reader sees one field more in the data.
        EXPECT_EQ(text(f + "3freq_9/1_frequency_1khz.csv"),
                  "Record_ID;9\nRow;1\nFrequency;1 kHz\n\n"
                  "Index;Susc - Freq base;Susc - Freq diff;Cond - Amp base;Cond - Ampl diff;Susc;Cond;Trigger;"
                  "Latitude;Longitude;Altitude\n"
                  "1;1000;10;2000;-5;0.5;1.500000000;0;49.50000000;16.25000000;230;\n"
                  "2;1000;20;2000;-6;0.25;2.500000000;3;49.50000000;16.25000000;0;\n");

        const QString b2 = f + "borehole_11_B2/";
        // One line gathers the entries of a depth under six columns. Depths are printed with two
        // decimals, which is why two different lines can both read 2.00.
        EXPECT_EQ(text(b2 + "borehole_B2.csv"),
                  deg("Depth [m];Conductivity 1kHz;Text note;Picture;Gps;Voice note\n"
                      "     1.01;;\"b;c\";;;;\n"
                      "     2.00;3.0000 +/- 1.4142 S/m;;;;;\n"
                      // 1.999 makes a line of its own; the later 2.0 joins the last line of 2.00.
                      "     2.00;1.0000 +/- 0.0000 S/m;;;LAT:1~30'0.00N LON:2~15'0.00E ALT:10m;;\n"
                      "     3.00;;;;;Yes;\n"));
        EXPECT_EQ(text(b2 + "qx07_meas_cond_1khz_2.00m.csv"),
                  "Borehole ID;11\nDepth;2.00 m\nDiameter corr.;2.54cm Split\nPin;No\nFrequency;1 kHz\n"
                  "Measurement;Discrete\nType;Conductivity\n\n#;Value\n1;2 S/m\n2;4 S/m\navg;3.0000 +/- 1.4142 S/m");
        // Both conductivity measurements print their depth as 2.00 m, so the second gets the
        // suffix _2 instead of replacing the first. With a single sample the deviation is 0.0000,
        // not a division by n - 1 = 0.
        EXPECT_EQ(text(b2 + "qx07_meas_cond_1khz_2.00m_2.csv"),
                  "Borehole ID;11\nDepth;2.00 m\nDiameter corr.;None \nPin;No\nFrequency;1 kHz\n"
                  "Measurement;Discrete\nType;Conductivity\n\n#;Value\n1;1 S/m\navg;1.0000 +/- 0.0000 S/m");
        EXPECT_EQ(text(b2 + "qx07_scanner_susc_1khz_3.00m.csv"),
                  "Borehole ID;11\nDepth;3.00 m\nDiameter corr.;None \nPin;No\nFrequency;1 kHz\n"
                  "Measurement;Scanner\nType;Susceptibility\n\n#;Value\n1;1 10-3SI\n2;2 10-3SI\n");
        EXPECT_TRUE(data(b2 + "qx07_voice_note_3.00m.wav") == qbytes(note));
        EXPECT_TRUE(soxiReads(b2 + "qx07_voice_note_3.00m.wav"));
        if (std::string(c.version) == "1.13") {
            const QString b1 = f + "borehole_10_B1/";
            // The mean is (0.25 + 0.5) / 2 = 0.3750; each sample lies 0.125 away from it, and the
            // root of 2 * 0.015625 / 1 is 0.1768.
            EXPECT_EQ(text(b1 + "borehole_B1.csv"), "Depth [m];Susceptibility 1kHz;Text note;Picture;Gps;Voice note\n"
                                                    "     1.50;0.3750 +/- 0.1768 10-3SI;;Yes;;;\n");
            EXPECT_EQ(text(b1 + "qx07_meas_susc_1khz_1.50m.csv"),
                      "Borehole ID;10\nDepth;1.50 m\nDiameter corr.;Nonecm \nPin;No\nFrequency;1 kHz\n"
                      "Measurement;Discrete\nType;Susceptibility\n\n#;Value\n1;0.25 10-3SI\n2;0.5 10-3SI\n"
                      "avg;0.3750 +/- 0.1768 10-3SI");
            EXPECT_TRUE(data(b1 + "picture_1.50m.jpg") == qbytes(orvsim::qx07::demoJpeg()));
            pictures << b1 + "picture_1.50m.jpg";
        }
        EXPECT_THAT(consoleText().toStdString(), HasSubstr("Exporting all data to directory: " + f.toStdString()));
        EXPECT_THAT(consoleText().toStdString(), HasSubstr("Export successfully completed"));
    }
    EXPECT_TRUE(modal.boxes.isEmpty()) << modal.texts().join('\n').toStdString();
    // Decoded after the last outside tool ran: a process started after the
    // image plugins loaded upsets the leak checker at exit.
    for (const QString &p : pictures) {
        QImageReader jpeg(p);
        EXPECT_EQ(jpeg.format(), "jpeg");
        // A failed read gives an empty image of size 0 by 0, so the size check also shows that the
        // picture was decoded.
        EXPECT_EQ(jpeg.read().size(), QSize(32, 24));
    }
    // The type-40 entries were read from the instrument: files on FatFs drive 2:, parts in the circle buffer.
    EXPECT_FALSE(opens("2:/meas/b_11/6").empty());
    // The recorded requests cover both passes of the loop, so the FatFs opens of the first pass
    // can still be checked after the second.
    EXPECT_THAT(opens("sequence 6"), Contains(std::make_pair(uint32_t(24), uint32_t(0))));
    EXPECT_THAT(opens("sequence 1"), Contains(std::make_pair(uint32_t(19544), uint32_t(5))));
    EXPECT_FALSE(opens("2:/meas/f_9/1c").empty());
}

// The exports are read back by a parser that knows nothing of the writer's own idea of quoting,
// with both delimiters in both schemes.
TEST_F(Qx07Export, BothDelimitersReadBackWithPythonsCsv)
{
    addFixture();
    open();
    for (int d : {0, 1}) {
        const QString delim = d ? "," : ";";
        SCOPED_TRACE(delim.toStdString());
        delimiter(d);
        for (const char *version : {"1.13", "1.20"}) {
            SCOPED_TRACE(version);
            firmware(version);
            // Version and delimiter are both in the folder's name, so the four exports do not mix.
            const QString chosen = QString::fromStdString(dir.file(std::string(version) + "_" + std::to_string(d)));
            ASSERT_TRUE(QDir().mkpath(chosen));
            exportInto(chosen);
            const auto files = pythonCsv(folderIn(chosen), delim);
            // The expected number is counted in the folder, so a CSV file missing from the parsed
            // result shows up here.
            ASSERT_EQ(files.size(), size_t(tree(folderIn(chosen)).filter(".csv").size())) << "every CSV file parses";
            const std::vector<QStringList> &kappa = files.at("kappa.csv");
            // The title line and the fixture's five records.
            ASSERT_EQ(kappa.size(), 6u);
            for (const QStringList &row : kappa) EXPECT_EQ(row.size(), 9);
            // Each delimiter occurs inside one of these texts: the list of types holds a comma and
            // the description a semicolon. Nine fields in each row and these exact values show
            // that the field at risk was quoted with either delimiter.
            EXPECT_EQ(kappa[1][3], "MEAS SUSC 1kHz, SCANNER COND 10kHz PIN");
            EXPECT_EQ(kappa[1][8], "Core; \"A\"");
            const std::vector<QStringList> &summary = files.at("borehole_11_B2/borehole_B2.csv");
            // The title line and four depth lines.
            ASSERT_EQ(summary.size(), 5u);
            EXPECT_EQ(summary[1].value(2), "b;c");
            // Data lines end with the delimiter, the title line does not.
            EXPECT_EQ(summary[0].size(), 6);
            EXPECT_EQ(summary[1].size(), 7);
            EXPECT_EQ(files.at("ip_8.csv").at(1).size(), 28);
            // Row 5 is the first data line: three lines about the record, a blank one and the
            // titles come before it. Eleven columns and the closing delimiter make twelve fields.
            EXPECT_EQ(files.at("3freq_9/1_frequency_1khz.csv").at(5).size(), 12);
        }
    }
}

// A record's note and a borehole's text note are the operator's texts: one that
// a spreadsheet would take for a formula gets a leading ', the numbers around
// them stay as they are.
TEST_F(Qx07Export, TextNotesAreNeverFormulas)
{
    orvsim::qx07::Borehole b;
    b.name = "B3";
    b.entries = {entry(1.0f, 16, orvsim::qx07::boreholeTextPayload("-2+3")),
                 entry(2.0f, 3, orvsim::qx07::discretePayload(values({-1})))};
    // The record's note starts with = and the borehole's with -, two ways for a formula to begin.
    // The samples -2 and -1 start with a minus as well, but they are numbers.
    add(0, RecordBuilder(7).discrete(0, values({-2})).text("=HYPERLINK(\"x\")"));
    add(1, RecordBuilder(8).borehole2(b, 3));
    open();
    delimiter(0);
    firmware("1.20");
    const QString chosen = QString::fromStdString(dir.file("formulas"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    exportInto(chosen);
    // Parsing comes first, so the ' is seen as part of the field itself and the CSV quoting around
    // it is already gone.
    const auto files = pythonCsv(folderIn(chosen), ";");
    const std::vector<QStringList> &kappa = files.at("kappa.csv");
    ASSERT_EQ(kappa.size(), 3u);
    EXPECT_EQ(kappa[1][8], "'=HYPERLINK(\"x\")");
    const std::vector<QStringList> &summary = files.at("borehole_8_B3/borehole_B3.csv");
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary[1].value(2), "'-2+3");
    // A leading minus alone does not bring the ': with it, a spreadsheet would take the measured
    // value for text.
    EXPECT_EQ(summary[2].value(1), "-1.0000 +/- 0.0000 S/m");
}

class Qx07ExportEnds : public Qx07ExportTest {
protected:
    QString console() { return consoleText(); }
    // Success is known only from the console text, which keeps the lines of earlier runs. A test
    // that asks this after each of several exports has to clear the console in between, or an old
    // line would answer for the new run.
    bool succeeded() { return console().contains("Export successfully completed"); }
};

// In these cases nothing may reach the disk. Each case gets its own simulator and panel, so a
// fault, a version or a replaced reader does not carry over into the next one.
TEST_F(Qx07ExportEnds, WhatEndsAnExportBeforeItWritesAnything)
{
    const struct {
        const char *what;
        // Null where the version alone is the trouble.
        std::function<void(orvsim::Simulator &)> setUp;
        const char *version;
        const char *box; // empty: no box
        bool kappa;      // whether kappa.csv exists afterwards
    } cases[] = {
        {"an unreadable serial",
         [](orvsim::Simulator &s) {
             s.addFault({orvsim::FaultKind::Refuse, -1, 8007});
         },
         "1.20", "serial number", false},
        {"a version that is no number", nullptr, "abc", "Firmware version 'abc' is not a number; nothing was exported.",
         false},
        {"an unreadable record table",
         [](orvsim::Simulator &s) {
             // The reader of log/info is replaced by one that reports failure, so the table cannot
             // be read although the line answers and the record is there.
             s.withInstrument([](orvsim::Instrument &in) {
                 orvsim::deviceFiles(in).readers["log/info"] = [](orvsim::Instrument &, uint32_t, uint32_t, Bytes &) {
                     return false;
                 };
             });
         },
         "1.20", "Cannot read the record table; nothing was exported.", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        orvsim::Simulator s(orvsim::configForType(13));
        s.withInstrument(
            [](orvsim::Instrument &in) { orvsim::qx07::addRecord(in, 0, RecordBuilder(7).discrete(0, values({1}))); });
        s.withInstrument([&](orvsim::Instrument &in) { orvsim::p3State(in).fw_version = c.version; });
        auto p = std::make_unique<DevicePanel>();
        ASSERT_TRUE(paneltest::connectPanel(*p, s));
        // Comes after connectPanel(), because a fault set earlier could stop the connection
        // instead of the export.
        if (c.setUp) c.setUp(s);
        QX07Data *data = qobject_cast<QX07DeviceUI *>(p->deviceUI())->dataPage();
        const QString chosen = QString::fromStdString(dir.file(c.what));
        ASSERT_TRUE(QDir().mkpath(chosen));
        modal.boxes.clear();
        // The answer to the folder dialog has to be waiting before the click, since the export has
        // already ended when click() returns.
        modal.files = {chosen};
        data->findChild<QPushButton *>("export_data_btn")->click();
        ASSERT_EQ(modal.boxes.size(), 1);
        EXPECT_THAT(modal.boxes[0].text.toStdString(), HasSubstr(c.box));
        EXPECT_EQ(QFileInfo::exists(chosen + "/qx07_0013/kappa.csv"), c.kappa);
        // Wider than the check for kappa.csv: no file of any name may be left in the chosen
        // folder.
        EXPECT_TRUE(tree(chosen).isEmpty());
        EXPECT_FALSE(succeeded());
        // The panel is destroyed while the simulator it is connected to still exists, and drain()
        // follows before the next case sets up its own pair.
        p.reset();
        paneltest::drain();
    }
}

TEST_F(Qx07ExportEnds, AnInstrumentWithoutRecordsGivesAnEmptySummary)
{
    open();
    const QString chosen = QString::fromStdString(dir.path());
    exportInto(chosen);
    EXPECT_EQ(tree(folderIn(chosen)), QStringList{"kappa.csv"});
    // The summary exists but has no bytes, not even the title line. With nothing to export there
    // is neither an error box nor a report of success.
    EXPECT_EQ(QFileInfo(folderIn(chosen) + "kappa.csv").size(), 0);
    EXPECT_TRUE(modal.boxes.isEmpty());
    EXPECT_FALSE(succeeded());
}

// Both schemes are damaged alike, so one set of expectations serves both passes. What is missing
// leaves a gap: no file for the voice note or the short IP payload, and empty conductivity fields
// instead of zeros in the row of record 9.
TEST_F(Qx07ExportEnds, RecordsAndPiecesThatDidNotArriveAreCountedNeverWrittenFromZeros)
{
    addFixture();
    // Record 8 cannot be read whole; entry 6 (the voice note) of borehole B2 and
    // sequence 1 of measurement 9 are gone; record 10's IP payload is short.
    add(5, RecordBuilder(12).block(31, Bytes(1000, 0)).discrete(0, values({1})));
    sim.withInstrument([](orvsim::Instrument &in) {
        // FatFs files go by record ID and circle-buffer parts by slot, so 8 here and 1 in the next
        // line name the same record. The reported 5000 bytes are more than is stored, and the
        // record cannot be read whole.
        orvsim::qx07::reportSize(in, orvsim::qx07::recordFile("2:", 8), 5000);
        orvsim::qx07::reportSize(in, "record 1", 5000);
        auto &fs = orvsim::deviceFiles(in);
        fs.files.erase("2:/meas/b_11/6");
        fs.files.erase("2:/meas/f_9/1c");
        // The circle buffer's side of the two files erased above: the sequence of record 9 is
        // gone, while the voice note's is still there but holds only 10 bytes.
        in.state<orvsim::qx07::Store>().sequences.erase({1, 5});
        orvsim::qx07::setSequence(in, 6, 0, Bytes(10, 0));
    });
    open();
    for (const char *version : {"1.13", "1.20"}) {
        SCOPED_TRACE(version);
        firmware(version);
        modal.boxes.clear();
        const QString chosen = QString::fromStdString(dir.file(version));
        ASSERT_TRUE(QDir().mkpath(chosen));
        exportInto(chosen);
        const QString f = folderIn(chosen);
        const QStringList files = tree(f);
        EXPECT_THAT(files, Not(Contains("ip_8.csv")));
        EXPECT_THAT(files, Not(Contains("ip_12.csv"))) << "an IP payload shorter than its fixed part";
        // The measurement after the short payload is still exported: one bad block does not cost
        // the rest of its record.
        EXPECT_THAT(files, Contains("qx07_12_meas_susc_1khz.csv"));
        EXPECT_THAT(files, Not(Contains("borehole_11_B2/qx07_voice_note_3.00m.wav")));
        EXPECT_THAT(text(f + "borehole_11_B2/borehole_B2.csv"), Not(HasSubstr("Yes")));
        // The row keeps the sequence that came, without the one that did not.
        EXPECT_THAT(text(f + "3freq_9/1_frequency_1khz.csv"), HasSubstr("1;1000;10;;;0.5;;0;"));
        const std::string kappa = text(f + "kappa.csv");
        EXPECT_THAT(kappa, Not(HasSubstr("\n8;")));
        // The type column still names IP, because the block is in the record; only its files are
        // left out.
        EXPECT_THAT(kappa, HasSubstr("\n12;2024/05/17;13:45:30;IP, MEAS SUSC 1kHz;"));
        // The one record is record 8. The three parts are the voice note of B2, one sequence of
        // record 9 and the IP payload of record 12.
        EXPECT_EQ(modal.texts(), QStringList{"1 of 6 records could not be read and were not exported.\n"
                                             "Parts of records that could not be read whole were left out: 3."});
        EXPECT_FALSE(succeeded());
        EXPECT_THAT(console().toStdString(), HasSubstr("Cannot read "));
        // Clears the console for the next scheme.
        pane->clear();
    }
}

// The line goes silent as the export comes to the sequences of a three-frequency
// measurement of many: every command counts, sequences among them, so the run
// ends after two unanswered ones (the sequence's request and the exchange that
// asks the line after it) instead of waiting out each sequence, says what it
// read, and what did not answer "could not be read".
TEST_F(Qx07ExportEnds, ASilentLineEndsTheExportWithinTwoUnansweredRequests)
{
    add(0, RecordBuilder(7).discrete(0, values({1})));
    orvsim::qx07::ThreeFrequency t;
    t.group = 2;
    // Forty sequences, so an export that waited out each of them would show in the number of
    // requests.
    for (int k = 0; k < 40; ++k) t.sequences.push_back(sequence3f(32, 1000, {0.5f}, {0}, {10}));
    add(1, RecordBuilder(9).threeFrequency(t, 5));
    // The handler already in place is kept and called for the other requests, so only the chosen
    // one goes astray. It is checked for null here because the lambda calls it without looking.
    const orvsim::Handler *served = orvsim::findHandler(13, 8402);
    ASSERT_NE(served, nullptr);
    // Shared by the handler and the test; true once the line has gone silent.
    auto silent = std::make_shared<std::atomic<bool>>(false);
    orvsim::Simulator *line = &sim;
    sim.setHandler(8402, [served, silent, line](orvsim::Instrument &in, const orvsim::Request &r) {
        const std::string payload(r.payload.begin(), r.payload.end());
        // Requests for other names are served before the flag is touched. exchange() returns the
        // old value, so the first request for a sequence finds false and goes on to the silence
        // below, and no later one does.
        if (payload.find("/meas/f_9/") == std::string::npos || silent->exchange(true)) return (*served)(in, r);
        // Nothing is answered from here on, whatever is asked.
        line->addFault({orvsim::FaultKind::Mute, 1, -1});
        // The fault takes care of the requests that follow; this one has to be left unanswered by
        // the handler itself.
        return orvsim::Reply::silence();
    });
    open("1.13");
    const QString chosen = QString::fromStdString(dir.path());
    exportInto(chosen);
    // Without this, a run that never came to the sequences would be judged by counts that mean
    // nothing.
    ASSERT_TRUE(silent->load()) << "the export came to no sequence";
    const std::vector<orvsim::Request> seen = sim.requests();
    size_t first = seen.size();
    // Finds the first request for a sequence. The index starts at the number of requests, meaning
    // none found, and the loop ends as soon as it has changed.
    for (size_t i = 0; i < seen.size() && first == seen.size(); ++i)
        if (seen[i].code == 8402 &&
            std::string(seen[i].payload.begin(), seen[i].payload.end()).find("/meas/f_9/") != std::string::npos)
            first = i;
    // Counts from that request to the end of the list, so any further attempt, at this sequence or
    // another one, would raise the number.
    EXPECT_EQ(int(seen.size() - first), 2) << "the unanswered request and the exchange after it";
    const std::string console = consoleText().toStdString();
    // Sequence 0 is the one named, so the run ended at the first of the forty. The two checks
    // after this keep a silent line apart from a file without a size and from a failed transfer.
    EXPECT_THAT(console, HasSubstr("The instrument did not answer: 2:/meas/f_9/0 could not be read."));
    EXPECT_THAT(console, Not(HasSubstr("gives no size")));
    EXPECT_THAT(console, Not(HasSubstr("the transfer failed")));
    ASSERT_EQ(modal.boxes.size(), 1);
    // The record's own file is said in the box's count, and by name on the console.
    EXPECT_EQ(modal.boxes[0].text.toStdString(),
              "The connection to the instrument was lost: 1 of 2 records were read; the export ended there.\n" +
                  (folderIn(chosen) + "kappa.csv holds the 1 records that arrived.").toStdString() +
                  "\n1 other file of this run holds what arrived.\nEach file is told on \"DEVICES\" and in the "
                  "details.");
    EXPECT_THAT(console, HasSubstr((folderIn(chosen) + "qx07_7_meas_susc_1khz.csv holds the 1 record part that "
                                                       "arrived.")
                                       .toStdString()));
    // A lost line still leaves a summary of the records that came before it, whereas a cancel or a
    // file that cannot be written leaves none.
    const std::string kappa = text(folderIn(chosen) + "kappa.csv");
    EXPECT_THAT(kappa, HasSubstr("\n7;"));
    EXPECT_THAT(kappa, Not(HasSubstr("\n9;")));
    EXPECT_FALSE(succeeded());
}

TEST_F(Qx07ExportEnds, CancelLeavesNoSummaryAndSaysSo)
{
    // IDs 20 to 59 in slots 0 to 39: enough records for the timer to step in well before the last.
    for (uint32_t slot = 0; slot < 40; ++slot) add(slot, RecordBuilder(20 + slot).discrete(0, values({1})));
    open();
    for (const char *version : {"1.13", "1.20"}) {
        SCOPED_TRACE(version);
        firmware(version);
        const QString chosen = QString::fromStdString(dir.file(version));
        ASSERT_TRUE(QDir().mkpath(chosen));
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            // Fires inside the export, whenever it lets events run. Waiting for a value of 3 lets
            // the first record's file be written before the cancel; visibility and label keep
            // other dialogs out of it.
            for (auto *d : page->findChildren<QProgressDialog *>())
                if (d->isVisible() && d->labelText().startsWith("Retreving record") && d->value() >= 3) d->cancel();
        });
        cancel.start(1);
        exportInto(chosen);
        cancel.stop();
        // A cancelled run keeps the record files it has written but gets no summary, so a folder
        // without kappa.csv is one whose export did not finish.
        EXPECT_FALSE(QFileInfo::exists(folderIn(chosen) + "kappa.csv"));
        EXPECT_THAT(tree(folderIn(chosen)), Contains("qx07_20_meas_susc_1khz.csv"));
        EXPECT_THAT(tree(folderIn(chosen)), Not(Contains("qx07_59_meas_susc_1khz.csv")));
        EXPECT_THAT(console().toStdString(), HasSubstr("Export cancelled"));
        EXPECT_FALSE(succeeded());
        pane->clear();
    }
    // A cancel is told on the console only.
    EXPECT_TRUE(modal.boxes.isEmpty());
}

TEST_F(Qx07ExportEnds, AFileThatCannotBeWrittenStopsTheExport)
{
    // Record 7 gives two files, of which the second is blocked below. Record 8 is there to show
    // that nothing more is written after the stop.
    add(0, RecordBuilder(7).discrete(0, values({1})).discrete(1, values({2})));
    add(1, RecordBuilder(8).discrete(0, values({1})));
    open("1.13");
    const QString chosen = QString::fromStdString(dir.path());
    // A folder where the second file goes.
    ASSERT_TRUE(QDir().mkpath(folderIn(chosen) + "qx07_7_meas_susc_10khz.csv"));
    // A folder in the file's place cannot be opened for writing whatever rights the user has,
    // whereas missing permissions would not stop root.
    exportInto(chosen);
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_THAT(modal.boxes[0].text.toStdString(), HasSubstr("qx07_7_meas_susc_10khz.csv"));
    EXPECT_THAT(modal.boxes[0].text.toStdString(), HasSubstr("The export was stopped."));
    EXPECT_FALSE(QFileInfo::exists(folderIn(chosen) + "kappa.csv"));
    EXPECT_FALSE(QFileInfo::exists(folderIn(chosen) + "qx07_8_meas_susc_1khz.csv"));
    EXPECT_FALSE(succeeded());
}

TEST_F(Qx07ExportEnds, AnEarlierExportsFilesAreReplaced)
{
    add(0, RecordBuilder(7).discrete(0, values({1})));
    open("1.13");
    const QString chosen = QString::fromStdString(dir.path());
    ASSERT_TRUE(QDir().mkpath(folderIn(chosen)));
    ASSERT_TRUE(testsupport::writeFile(folderIn(chosen).toStdString() + "qx07_7_meas_susc_1khz.csv", "old"));
    // Two runs, so the export meets both a foreign file under one of its names and the files of
    // its own earlier run. The names stay the same, with no suffix, and the old content is gone.
    exportInto(chosen);
    exportInto(chosen);
    EXPECT_EQ(tree(folderIn(chosen)), (QStringList{"kappa.csv", "qx07_7_meas_susc_1khz.csv"}));
    EXPECT_THAT(text(folderIn(chosen) + "qx07_7_meas_susc_1khz.csv"), HasSubstr("Record_Id;7\n"));
}

TEST_F(Qx07ExportEnds, EveryBlockOfARecordIsExportedAndTheTypeGoesToItsOwnRow)
{
    add(0, RecordBuilder(1).discrete(0, values({1})));
    add(1, RecordBuilder(2)
               .discrete(0, values({1}))
               .discrete(4, values({2}))
               .discrete(2, values({3}))
               .gps(49.5f, 16.25f, 231.5f));
    add(2, RecordBuilder(3).scanner(9, values({1})));
    open("1.20");
    // A listing in which the second record did not arrive: the third stands in row 1.
    sim.withInstrument([](orvsim::Instrument &in) { orvsim::qx07::reportSize(in, "record 1", 100000); });
    readRecords();
    // Row 0 is record 1 and row 1 is record 3, although record 3 lies in slot 2. From here on,
    // rows and slots no longer agree.
    ASSERT_EQ(rows(), 2);
    modal.boxes.clear();
    sim.withInstrument([](orvsim::Instrument &in) {
        // The false size is taken back and the part written anew, so the export can read all three
        // records while the list on the page still has its two rows.
        orvsim::deviceFiles(in).infos.erase("record 1");
        orvsim::qx07::setPart(in, "record 1", [] {
            std::map<int32_t, Bytes> media;
            return RecordBuilder(2)
                .discrete(0, values({1}))
                .discrete(4, values({2}))
                .discrete(2, values({3}))
                .gps(49.5f, 16.25f, 231.5f)
                .circle(media, 101);
        }());
    });
    for (const char *version : {"1.13", "1.20"}) {
        SCOPED_TRACE(version);
        firmware(version);
        const QString chosen = QString::fromStdString(dir.file(version));
        ASSERT_TRUE(QDir().mkpath(chosen));
        exportInto(chosen);
        const QString f = folderIn(chosen);
        EXPECT_THAT(tree(f), Contains("qx07_2_meas_susc_100khz.csv")) << "the third measurement block";
        // The summary names all three measurement blocks in the order of the record, and the GPS
        // block after them still fills the position.
        EXPECT_THAT(text(f + "kappa.csv"),
                    HasSubstr(deg("\n2;2024/05/17;13:45:30;MEAS SUSC 1kHz, MEAS COND 10kHz, MEAS SUSC 100kHz;-;"
                                  "49~30'0.00N;16~15'0.00E;231.5m;-\n")));
    }
    // The list on the page shows the types too. Chosen by slot, the row for record 2 would be row
    // 1, where record 3 stands, so its types would overwrite those of another record.
    EXPECT_EQ(row(0)[3], "MEAS SUSC 1kHz");
    EXPECT_EQ(row(1)[3], "SCANNER COND  1kHz") << "the row of record 3, not the second record's";
    EXPECT_TRUE(modal.boxes.isEmpty()) << modal.texts().join('\n').toStdString();
}

TEST_F(Qx07ExportEnds, HostileNamesStayInsideTheChosenFolder)
{
    orvsim::qx07::Borehole b;
    // Taken as a path, this name climbs two folders up from the place where the borehole's folder
    // belongs.
    b.name = "../../x";
    b.entries = {entry(1, 0, orvsim::qx07::discretePayload(values({1})))};
    // Both kinds of borehole get the same name, since each makes its own folder from it. The test
    // stays with 1.13, the scheme that exports both kinds.
    add(0, RecordBuilder(7).borehole2(b, 0));
    add(1, RecordBuilder(8).borehole(b));
    open("1.13");
    // The serial goes into the name of the export's own folder, so it is a second way for dots and
    // slashes to reach a path.
    for (const char *serial : {"D000/../", "D000..//"}) {
        SCOPED_TRACE(serial);
        sim.withInstrument([&](orvsim::Instrument &in) {
            orvsim::p3State(in).serial_set = true;
            orvsim::p3State(in).serial = serial;
        });
        // The chosen folder sits inside a fresh one that holds nothing else, so a file that got
        // out of it by one step would appear as its neighbour.
        testsupport::TempDir parent;
        const QString chosen = QString::fromStdString(parent.file("chosen"));
        ASSERT_TRUE(QDir().mkpath(chosen));
        exportInto(chosen);
        EXPECT_EQ(QDir(QString::fromStdString(parent.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{"chosen"});
        const QStringList roots = QDir(chosen).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        ASSERT_EQ(roots.size(), 1);
        EXPECT_TRUE(roots[0].startsWith("qx07_"));
        EXPECT_FALSE(roots[0].contains("..")) << roots[0].toStdString();
        const QStringList files = tree(chosen);
        // kappa.csv, and for each of the two boreholes a summary and one measurement: 1 + 2 * 2 =
        // 5. Changing a name must not cost a file.
        EXPECT_EQ(files.size(), 5) << files.join(' ').toStdString();
        for (const QString &path : files) {
            EXPECT_FALSE(path.contains("..")) << path.toStdString();
            // canonicalFilePath() resolves links and dots, so real places on the disk are
            // compared. The slash at the end keeps a neighbour such as chosen2 from passing as
            // part of chosen.
            EXPECT_TRUE(QFileInfo(chosen + "/" + path)
                            .canonicalFilePath()
                            .startsWith(QFileInfo(chosen).canonicalFilePath() + "/"));
        }
        EXPECT_TRUE(succeeded());
        pane->clear();
    }
}

class Qx07Extraction : public Qx07ExportTest {
protected:
    void extract(const QString &from, const QString &to)
    {
        // The two folder dialogs take their answers in this order: the source first, then the
        // target.
        modal.files = {from, to};
        // The slot is called by its name, and false means that the page has none of that name. A
        // failure leaves only this helper; the calling test goes on.
        ASSERT_TRUE(QMetaObject::invokeMethod(page, "on_btn_extract_data_clicked"));
    }
};

TEST_F(Qx07Extraction, AGoodAndATruncatedFileWithTheEntryFoldersBesideThem)
{
    ASSERT_FALSE(note.empty());
    open();
    testsupport::TempDir from, to;
    const Bytes good =
        RecordBuilder(7).discrete(0, values({1, 3})).voiceNote(note).picture(orvsim::qx07::demoJpeg()).fatfs();
    const Bytes cut = [&] {
        Bytes b = RecordBuilder(99)
                      .discrete(0, values({2}))
                      .picture(orvsim::qx07::demoJpeg())
                      .discrete(1, values({4}))
                      .fatfs();
        // Ten bytes less cut into the last measurement only; the first one and the picture are
        // still complete in the file.
        b.resize(b.size() - 10);
        return b;
    }();
    // A type-40 borehole with its entry folder copied beside it.
    orvsim::qx07::Borehole b = boreholeB2();
    const Bytes borehole = RecordBuilder(11).borehole2(b, 3).fatfs();
    // The folder is named as on the instrument, b_ and the record ID, and has to lie beside the
    // record file.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(from.file("b_11"))));
    for (size_t k = 0; k < b.entries.size(); ++k) {
        const auto &e = b.entries[k];
        Bytes file;
        // Entries of type 13 lie in their files as bare payload. The others begin with 28 bytes
        // that hold the type at offset 0 and the payload's size at offset 4.
        if (e.type != 13) {
            file.assign(28, 0);
            orvsim::le::put32(file, 0, uint32_t(e.type));
            orvsim::le::put32(file, 4, uint32_t(e.payload.size()));
        }
        file.insert(file.end(), e.payload.begin(), e.payload.end());
        // Each file is named by the entry's index, as on the instrument, where entry 6 of this
        // borehole is 2:/meas/b_11/6.
        ASSERT_TRUE(
            testsupport::writeFile(from.file("b_11/" + std::to_string(k)), std::string(file.begin(), file.end())));
    }
    ASSERT_TRUE(testsupport::writeFile(from.file("meas0007.dat"), std::string(good.begin(), good.end())));
    ASSERT_TRUE(testsupport::writeFile(from.file("meas0099.dat"), std::string(cut.begin(), cut.end())));
    ASSERT_TRUE(testsupport::writeFile(from.file("meas0011.dat"), std::string(borehole.begin(), borehole.end())));
    // This file must be passed over without being counted: the one error expected below belongs to
    // the cut record.
    ASSERT_TRUE(testsupport::writeFile(from.file("notes.txt"), "not a record"));
    extract(QString::fromStdString(from.path()), QString::fromStdString(to.path()));
    const QString t = QString::fromStdString(to.path()) + "/";
    EXPECT_EQ(tree(t),
              (QStringList{"borehole_11_B2/borehole_B2.csv", "borehole_11_B2/qx07_meas_cond_1khz_2.00m.csv",
                           "borehole_11_B2/qx07_meas_cond_1khz_2.00m_2.csv",
                           "borehole_11_B2/qx07_scanner_susc_1khz_3.00m.csv",
                           "borehole_11_B2/qx07_voice_note_3.00m.wav", "kappa.csv", "picture_7.jpg",
                           "qx07_7_meas_susc_1khz.csv", "qx07_7_voice_note.wav", "qx07_99_meas_susc_1khz.csv"}))
        << "the truncated record keeps its whole blocks, not its picture";
    // Smallest file first.
    const std::string kappa = text(t + "kappa.csv");
    EXPECT_THAT(kappa, HasSubstr("\n99;"));
    // The order 99, 7, 11 follows neither the IDs nor the file names, so these two checks tell an
    // order by size from both.
    EXPECT_LT(kappa.find("\n99;"), kappa.find("\n7;"));
    EXPECT_LT(kappa.find("\n7;"), kappa.find("\n11;"));
    EXPECT_TRUE(data(t + "borehole_11_B2/qx07_voice_note_3.00m.wav") == qbytes(note));
    EXPECT_THAT(consoleText().toStdString(), HasSubstr("Extract errors 1"));
    EXPECT_EQ(modal.texts(), QStringList{"Extract errors 1"});
    EXPECT_EQ(modal.dialogs.value(0), "Select directory with dat files");
    EXPECT_EQ(modal.dialogs.value(1), "Select directory for exported files");
    // Of the two folders chosen, the target is the one remembered, with a slash at its end.
    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), t);
}

TEST_F(Qx07Extraction, AFolderWithoutRecordFilesWritesNothing)
{
    open();
    testsupport::TempDir from, to;
    // The name fits a record file and only its ending does not, so the ending alone has to keep it
    // out.
    ASSERT_TRUE(testsupport::writeFile(from.file("meas0007.txt"), "no"));
    extract(QString::fromStdString(from.path()), QString::fromStdString(to.path()));
    EXPECT_TRUE(tree(QString::fromStdString(to.path())).isEmpty());
    // Finding nothing to extract is no error: neither the console nor a box says anything about
    // it.
    EXPECT_THAT(consoleText().toStdString(), Not(HasSubstr("Extract")));
    EXPECT_TRUE(modal.boxes.isEmpty());
}

} // namespace
