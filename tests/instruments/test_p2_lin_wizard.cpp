// The BW-3x and VN-12 linearisation wizards on the simulator: the table of a
// successful curve, the tolerance of each, the parameters they read, the LUT
// files, and the upload on the wire with its failures.
#include "device/p3_protocol.h"
#include "device/p4_protocol.h"
#include "instruments/bw3x/bw35_lin_wizard.h"
#include "instruments/vn12/vn12_lin_wizard.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/calibration_fixture.h"
#include "tests/instruments/lut_test_util.h"
#include "tests/sim/sim_p2.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_p4.h"
#include "tests/sim/sim_p4_entries.h"
#include "tests/support/param_name.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDataStream>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QTextEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>

using calibration::LutBlock;

using orvsim::Bytes;
using orvsim::Fault;
using orvsim::FaultKind;
using orvsim::Instrument;
using testing::Contains;
using testing::HasSubstr;
using testsupport::TempDir;

namespace {

// Republishes the wizard's steps as public members so that a test can call them one at a time,
// without clicking through the pages. The constructors are inherited too, so a probe is built with
// the same arguments as the wizard it wraps.
template <class W>
class WizardProbe : public W {
public:
    using W::linearizeAndGenerateLUT;
    using W::loadLUTFromStream;
    using W::loadParams;
    using W::saveLUTToStream;
    using W::startMeasure;
    using W::stopMeasure;
    using W::W;
    // The base class depends on the template parameter, so its members are found only through
    // this->; a bare ui would not compile.
    Ui_LinWizard *form() const { return this->ui; }
    // Page 3 exists only once an upload has begun. Before that page(3) is null, the cast passes
    // the null on, and tests use this to prove that no upload was started.
    UploadLUTPage *uploadPage() const { return dynamic_cast<UploadLUTPage *>(this->page(3)); }
};

using Bw35Probe = WizardProbe<BW35LinWizard>;
using Vn12Probe = WizardProbe<VN12LinWizard>;

// Connects a simulated instrument, builds a wizard on it and keeps the protocol objects it was
// given. Tests take a mark(), drive the wizard and compare the request codes sent since that mark,
// so the order of mark and action decides what is counted.
class LinWizardTest : public caltest::CalibrationTest {
protected:
    std::unique_ptr<Bw35Probe> openBw35(uint32_t revision = 0x00010101, bool testMode = false)
    {
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(connect(4, [&](Instrument &in) {
            orvsim::Bw3xSetup s;
            s.revision = revision;
            orvsim::installBw3x(in, s);
        }));
        p2 = protocol<P2Protocol>();
        p3 = protocol<P3Protocol>();
        p4 = protocol<P4Protocol>();
        return std::make_unique<Bw35Probe>(&graph(), p2, p3, p4, testMode, nullptr);
    }
    std::unique_ptr<Vn12Probe> openVn12()
    {
        // The reply to 1012 is two parameter blocks back to back, so the simulator needs both even
        // when a test leaves them at their defaults.
        EXPECT_TRUE(connect(2, [](Instrument &in) {
            in.state<orvsim::P2Records>().replies[1012] =
                orvsim::cat({orvsim::p2ParamBlock({}), orvsim::p2ParamBlock({})});
        }));
        p2 = protocol<P2Protocol>();
        p3 = protocol<P3Protocol>();
        return std::make_unique<Vn12Probe>(&graph(), p2, p3, false, nullptr);
    }
    // A LUT file of the curve through the reference set.
    QString lutFile(const assigned_peaks &peaks = luttest::referenceSet({{1332, 1.0}}))
    {
        // The default curve has the 1332 keV line one channel above nominal, which is within both
        // wizards' tolerances, so generate() succeeds. The file is closed, and so flushed, when f
        // goes out of scope on return.
        LutBlock b;
        EXPECT_TRUE(b.generate(luttest::curveOf(peaks)));
        const QString path = QString::fromStdString(dir.file("lut.dat"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b.bytes());
        return path;
    }
    // Loads the file through "Upload LUT from file", which starts the upload.
    template <class W>
    void uploadFrom(W &w, const QString &path)
    {
        // QWizard enters its start page when shown, so show() comes first. The path is queued
        // before the click because the click runs the file dialog and the upload before it
        // returns.
        w.show();
        modal.files.push_back(path);
        w.button(QWizard::CustomButton1)->click();
    }
    // Returns a copy, so a record taken before an upload stays as it was while the simulator's own
    // record changes.
    Bytes p4Record() { return records<orvsim::P4Records>().replies[8004]; }

    std::shared_ptr<P2Protocol> p2;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P4Protocol> p4;
    TempDir dir;
    testsupport::ModalDriver modal;
};

QString cell(QTableWidget *t, int row, int column)
{
    // QTableWidget gives a null item for a cell that was never filled. An empty string then makes
    // the comparison fail instead of crashing the test.
    return t->item(row, column) ? t->item(row, column)->text() : QString();
}

TEST_F(LinWizardTest, ConstructionStopsAMeasurement)
{
    ASSERT_TRUE(connect(4, [](Instrument &in) { orvsim::installBw3x(in); }));
    p2 = protocol<P2Protocol>();
    p3 = protocol<P3Protocol>();
    p4 = protocol<P4Protocol>();
    // Marked after connecting, so the requests of the connection itself are not counted against
    // the constructor.
    const size_t from = mark();
    BW35LinWizard w(&graph(), p2, p3, p4, false, nullptr);
    EXPECT_EQ(codesSince(from), std::vector<int>{1026});
    EXPECT_EQ(w.windowTitle(), "Linearization");
    const size_t start = mark();
    WizardProbe<BW35LinWizard> probe(&graph(), p2, p3, p4, true, nullptr);
    EXPECT_EQ(probe.windowTitle(), "Test linearization");
    probe.startMeasure();
    probe.stopMeasure();
    // The first 1026 is the second constructor's, then 1032, 1026, 1019 come from the start and
    // the last 1026 from the stop.
    EXPECT_EQ(codesSince(start), (std::vector<int>{1026, 1032, 1026, 1019, 1026}));
}

// The BW-3x start sends its scan without looking at the answer: the start of the
// measurement decides.
TEST_F(LinWizardTest, Bw35StartSendsTheScanUnjudged)
{
    auto w = openBw35();
    // Refusing 1032 still gives a started measurement, while refusing 1019 does not. The three
    // requests go out in the same order in each case.
    const struct {
        const char *what;
        int refused;
        bool started;
    } cases[] = {{"scan refused", 1032, true}, {"start refused", 1019, false}, {"both answered", 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A code of 0 stands for the case without a refusal, so no fault is added for it.
        if (c.refused) sim->addFault(Fault{FaultKind::Refuse, 1, c.refused});
        const size_t from = mark();
        EXPECT_EQ(w->startMeasure(), c.started);
        EXPECT_EQ(codesSince(from), (std::vector<int>{1032, 1026, 1019}));
        // Ends the measurement and clears the fault so that the next case starts from the same
        // state. The stop's request falls before the next mark and does not disturb its sequence.
        w->stopMeasure();
        sim->clearFaults();
    }
}

TEST_F(LinWizardTest, Vn12MeasuresWithoutTheScan)
{
    auto w = openVn12();
    const size_t from = mark();
    w->startMeasure();
    w->stopMeasure();
    EXPECT_EQ(codesSince(from), (std::vector<int>{1026, 1019, 1026}));
    // This limit is what lets the 4.5 channel error pass in Vn12ToleranceIsFive.
    EXPECT_FLOAT_EQ(w->maxChannelDiff(), 5.0f);
}

// One simulated detector and the answers expected of loadParams(). The refused code picks which of
// the two reads fails, so each fallback is seen on its own.
struct ParamsCase {
    const char *name;
    uint32_t revision;
    int refused; // 0, 1012 or 8008
    float fwhm;
    bool bgo;
};

class Bw35Params : public LinWizardTest, public ::testing::WithParamInterface<ParamsCase> {};

TEST_P(Bw35Params, FwhmAndDetectorReadOnce)
{
    const ParamsCase &c = GetParam();
    auto w = openBw35(c.revision);
    if (c.refused) sim->addFault(Fault{FaultKind::Refuse, -1, c.refused});
    const size_t from = mark();
    float fwhm = 0;
    // Starts as the opposite of the expected answer, so a loadParams() that leaves the flag
    // untouched fails the test.
    bool bgo = !c.bgo;
    w->loadParams(&fwhm, &bgo);
    EXPECT_FLOAT_EQ(fwhm, c.fwhm);
    EXPECT_EQ(bgo, c.bgo);
    EXPECT_EQ(codesSince(from), (std::vector<int>{1012, 8008}));
    // Either pointer may be null when the caller wants one value. The count stays at two in the
    // refused cases as well, so a failed read is not tried again.
    w->loadParams(&fwhm, nullptr);
    w->loadParams(nullptr, &bgo);
    EXPECT_EQ(codesSince(from).size(), 2u) << "answered from the cache";
    EXPECT_FLOAT_EQ(fwhm, c.fwhm);
}

// The two reads fail independently: without the block the width falls back to 8 but the BGO flag
// still follows the revision, and without the revision the width is still 7.12 but the detector
// counts as not BGO, although revision 3 gives BGO when it is read.
INSTANTIATE_TEST_SUITE_P(Cases, Bw35Params,
                         ::testing::Values(ParamsCase{"NaIModel", 0x00010101, 0, 7.12f, false},
                                           ParamsCase{"BgoModel", 0x00000003, 0, 7.12f, true},
                                           // A failed read hands the base's 8 %, not 0.
                                           ParamsCase{"BlockRefused", 0x00000003, 1012, 8.0f, true},
                                           ParamsCase{"RevisionRefused", 0x00000003, 8008, 7.12f, false}),
                         testsupport::ByName());

TEST_F(LinWizardTest, Vn12HandsTheNaILaw)
{
    auto w = openVn12();
    sim->addFault(Fault{FaultKind::Refuse, -1, 1012});
    float fwhm = 0;
    // Set to true beforehand, so the false below must have been written by the call.
    bool bgo = true;
    w->loadParams(&fwhm, &bgo);
    EXPECT_FLOAT_EQ(fwhm, 8.0f);
    EXPECT_FALSE(bgo);
}

// --- the result of a curve

// The worst line 4.5 channels above its nominal channel: beyond the BW-3x's 3.5 ...
TEST_F(LinWizardTest, Bw35ToleranceIsThreeAndAHalf)
{
    // At 3 keV per channel the 1332 keV line belongs on channel 444, and this set puts it on
    // 448.5.
    assigned_peaks set = luttest::referenceSet({{1332, 4.5}});
    auto bw = openBw35();
    EXPECT_FALSE(bw->linearizeAndGenerateLUT(set));
    // A failed curve leaves the block at its full size with each byte zero, so a caller must go by
    // the return value and not by the size.
    EXPECT_EQ(bw->lut().bytes(), QByteArray(331776, '\0')) << "no table";
}

// ... within the VN-12's 5, whose text ends with the table's checksum.
TEST_F(LinWizardTest, Vn12ToleranceIsFive)
{
    assigned_peaks set = luttest::referenceSet({{1332, 4.5}});
    auto vn = openVn12();
    ASSERT_TRUE(vn->linearizeAndGenerateLUT(set));
    EXPECT_TRUE(vn->lut().consistent());
    EXPECT_FALSE(vn->lut().empty());
    QTableWidget *t = vn->form()->nuc_table;
    ASSERT_EQ(t->rowCount(), 6);
    // Row 4 is the 1332 keV line and column 6 its distance from nominal. At 4.5 it is below the
    // limit of 5, so the row is not marked red.
    EXPECT_EQ(cell(t, 4, 6), "4.5");
    EXPECT_NE(t->item(4, 0)->background().color(), QColor(210, 50, 50));
    const QString text = vn->form()->result_desc->toPlainText();
    EXPECT_TRUE(text.endsWith(QStringLiteral("LUT checkcum: %1").arg(vn->lut().packedSum()))) << text.toStdString();
    // The sum shown to the user, the sum over the packed bytes and the checksum held in the block
    // have to agree, since the board's answer is later compared with the same number.
    EXPECT_EQ(vn->lut().checksum(), vn->lut().packedSum());
}

TEST_F(LinWizardTest, Vn12CurveFailureIsWrittenOut)
{
    auto vn = openVn12();
    assigned_peaks noThorium = luttest::referenceSet();
    // Cuts the set from six lines to five, which drops the last one, and the curve cannot be built
    // without it.
    noThorium.count = 5;
    // Capturing has to begin before the call, and reading the captured text ends it, so nothing
    // else the test prints is swallowed.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(vn->linearizeAndGenerateLUT(noThorium));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error #:-5\n");
}

TEST_F(LinWizardTest, ResultTableAndCurveText)
{
    // A line below its nominal channel never fails the curve; beyond the tolerance it is marked.
    assigned_peaks set = luttest::referenceSet({{1332, -4.0}});
    auto w = openBw35();
    ASSERT_TRUE(w->linearizeAndGenerateLUT(set));
    QTableWidget *t = w->form()->nuc_table;
    ASSERT_EQ(t->rowCount(), 6);
    const QStringList xray = {"Cs", "31.6", "10.5", "10.5", "10.5", "10.5", "0.0", "0.0"};
    // 1332 / 3 gives the nominal 444, the line was found at 440, the difference is -4, and 4 / 444
    // is the 0.9 percent in the last column.
    const QStringList cobalt = {"Co", "1332.0", "440.0", "440.0", "444.0", "440.0", "-4.0", "0.9"};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(cell(t, 0, c), xray[c]) << c;
        EXPECT_EQ(cell(t, 4, c), cobalt[c]) << c;
        EXPECT_EQ(t->item(4, c)->background().color(), QColor(210, 50, 50)) << c;
        // The row above holds a line within the tolerance, so the red must stay on the failing row
        // and not spread over the table.
        EXPECT_NE(t->item(3, c)->background().color(), QColor(210, 50, 50)) << c;
        EXPECT_FALSE(t->isColumnHidden(c));
    }
    const QStringList lines = w->form()->result_desc->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 7);
    // The figure is a root mean square over the six lines: one is off by 4 and the others by 0, so
    // sqrt(16 / 6) = 1.63299.
    EXPECT_EQ(lines[0], "Average error: 1.63299 [ch]");
    EXPECT_EQ(lines[1], "Gain/offset linear correction: y = 1*x+0.000000");
    EXPECT_EQ(lines[3], "Curve function:");
    // The parts meet at nominal channels of reference lines: 19.8667, 220.667 and 391 times 3 keV
    // are 59.6, 662 and 1173 keV.
    EXPECT_TRUE(lines[4].startsWith("1. part <0-19.8667>: y = x")) << lines[4].toStdString();
    EXPECT_TRUE(lines[4].endsWith("*(x-19.866667)^2")) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].startsWith("2. part <19.8667-220.667>: y = 1*x+")) << lines[5].toStdString();
    EXPECT_TRUE(lines[7].startsWith("4. part <391-1024>: y = ")) << lines[7].toStdString();
    EXPECT_FALSE(w->form()->result_desc->toPlainText().contains("checkcum")) << "the VN-12's line only";
    EXPECT_FALSE(w->form()->result_desc->toPlainText().contains("too big"));
}

// --- files

TEST_F(LinWizardTest, LoadRefusesWhatIsNotAWholeBlock)
{
    auto w = openBw35();
    const QString path = QString::fromStdString(dir.file("short.dat"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte less than the full block of 331776, the closest a file can come to being whole
        // while still being too short.
        f.write(QByteArray(331775, '\x11'));
    }
    const size_t from = mark();
    uploadFrom(*w, path);
    ASSERT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(modal.boxes[0].title, "LUT upload");
    EXPECT_EQ(modal.boxes[0].text, "Failed to load LUT from \"" + path + "\"");
    // A refused file must leave the wizard on its first page, with no upload page and not one
    // request to the instrument.
    EXPECT_EQ(w->uploadPage(), nullptr);
    EXPECT_EQ(w->currentId(), 0);
    EXPECT_TRUE(codesSince(from).empty());

    // Right after construction there is no table to save.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    // The refusal must come before anything is written, so the buffer stays empty and no partial
    // file could result.
    EXPECT_FALSE(w->saveLUTToStream(out));
    EXPECT_TRUE(bytes.isEmpty());
}

// --- upload

TEST_F(LinWizardTest, Bw35UploadOnTheWire)
{
    auto w = openBw35();
    const QString path = lutFile();
    // Loaded from the same file the wizard reads, so the bytes on the wire and the board's
    // checksum can be compared with an independent copy.
    LutBlock want;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QDataStream in(&f);
        ASSERT_TRUE(want.load(in));
    }
    // Taken before the upload, because the upload rewrites this record and the test needs its old
    // content to show that the rest is unchanged.
    const Bytes before = p4Record();
    const size_t from = mark();
    uploadFrom(*w, path);
    ASSERT_EQ(w->currentId(), 3);
    EXPECT_TRUE(modal.boxes.isEmpty());

    const auto sent = requestsSince(from);
    // 96 table chunks, one closing chunk, the read of the master record (8004) and its write
    // (8005) make 99.
    ASSERT_EQ(sent.size(), 99u);
    for (int i = 0; i < 96; ++i) {
        ASSERT_EQ(sent[size_t(i)].code, 1027);
        // Each payload is a two-byte address followed by 512 bytes of the packed table. Chunk 0
        // goes to 0x3A00 and chunk 95 to 0x3A00 + 48640 = 0xF800, which is checked again below.
        EXPECT_EQ(orvsim::get16(sent[size_t(i)].payload, 0), 0x3A00 + 512 * i);
        EXPECT_EQ(Bytes(sent[size_t(i)].payload.begin() + 2, sent[size_t(i)].payload.end()),
                  Bytes(want.packed() + 512 * i, want.packed() + 512 * (i + 1)))
            << i;
    }
    EXPECT_EQ(sent[95].payload.size(), 514u);
    EXPECT_EQ(orvsim::get16(sent[95].payload, 0), 0xF800);
    EXPECT_EQ(sent[96].code, 1027);
    EXPECT_EQ(sent[96].payload, Bytes(514, 0)) << "the closing chunk: address 0, zeros";
    EXPECT_EQ(sent[97].code, 8004);
    EXPECT_EQ(sent[98].code, 8005);
    // 3 keV per channel, nothing else of the master record changed.
    Bytes record = before;
    // The upload changes three floats of the record as it was read. The write carries the first
    // 488 bytes, so the expected record is cut to that length before comparing.
    orvsim::putf(record, 236, 0.0f);
    orvsim::putf(record, 240, 3.0f);
    orvsim::putf(record, 244, 0.0f);
    EXPECT_EQ(sent[98].payload, Bytes(record.begin(), record.begin() + 488));

    UploadLUTPage *page = w->uploadPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "LUT succesfully uploaded to device.");
    EXPECT_EQ(page->findChild<QProgressBar *>("upload_progress")->value(), 100);
    EXPECT_EQ(page->findChild<QLabel *>("result_label")->text(), "SUCCESS");
    // A new table shifts the lines, so a successful upload asks for a stabilisation; the failed
    // uploads below must not.
    EXPECT_TRUE(w->needsStabilization());
    // The board took the table: its checksum is the block's.
    const auto board = records<orvsim::P2Records>();
    EXPECT_EQ(orvsim::get16(board.replies.at(1028), 0), want.checksum());
    // Byte 102 lies in the second of the two 64-byte parameter blocks, so the checksum shows up in
    // the block reply as well as in the answer to 1028.
    EXPECT_EQ(orvsim::get16(board.replies.at(1012), 102), want.checksum());
    EXPECT_EQ(board.table.size(), 32768u);
}

TEST_F(LinWizardTest, Vn12UploadIsTheTableAlone)
{
    auto w = openVn12();
    const size_t from = mark();
    uploadFrom(*w, lutFile());
    ASSERT_EQ(w->currentId(), 3);
    const auto codes = codesSince(from);
    // The same 96 chunks and closing chunk as on the BW-3x, but no 8004 or 8005 after them.
    EXPECT_EQ(codes, std::vector<int>(97, 1027));
    EXPECT_EQ(w->uploadPage()->title(), "LUT succesfully uploaded to device.");
}

// A refusal at one point of the upload. Skip is how many requests of that code are answered first:
// 49 hits the fiftieth chunk, and 96 passes the whole table and hits the closing one.
struct UploadFault {
    const char *name;
    int code;
    int skip;
    std::vector<int> tail; // what the last requests are
    int progress;          // the last value reported before the failure
};

class Bw35UploadFails : public LinWizardTest, public ::testing::WithParamInterface<UploadFault> {};

TEST_P(Bw35UploadFails, FailureIsShownAndTold)
{
    const UploadFault &c = GetParam();
    auto w = openBw35();
    sim->addFault(Fault{FaultKind::Refuse, 1, c.code, 0, c.skip});
    const QString path = lutFile();
    QList<int> progress;
    w->show();
    modal.files.push_back(path);
    // The page's bar as the wizard moves it, from the moment the page is there.
    QObject::connect(w.get(), &QWizard::pageAdded, [&](int id) {
        if (id != 3) return;
        auto *bar = w->uploadPage()->findChild<QProgressBar *>("upload_progress");
        QObject::connect(bar, &QProgressBar::valueChanged, [&progress](int v) { progress << v; });
    });
    const size_t from = mark();
    // Cleared so that the warning looked for at the end can only come from this upload.
    log->clear();
    w->button(QWizard::CustomButton1)->click();
    ASSERT_EQ(w->currentId(), 3);
    const auto codes = codesSince(from);
    ASSERT_GE(codes.size(), c.tail.size());
    // The size is made signed before it is subtracted from the iterator. The assertion above keeps
    // the result from running in front of the beginning.
    EXPECT_EQ(std::vector<int>(codes.end() - long(c.tail.size()), codes.end()), c.tail);
    ASSERT_GE(progress.size(), 2);
    // The bar jumps to 100 on failure too, so the value before the last tells how far the table
    // got: 48 after 49 accepted chunks, counted from zero, and 95 after all 96. The closing chunk
    // and the calibration requests do not move it.
    EXPECT_EQ(progress[progress.size() - 2], c.progress);
    EXPECT_EQ(progress.last(), 100) << "the bar full";
    UploadLUTPage *page = w->uploadPage();
    EXPECT_EQ(page->title(), "Failed to upload LUT to device.");
    EXPECT_EQ(page->findChild<QLabel *>("result_label")->text(), "FAILURE");
    EXPECT_FALSE(w->needsStabilization());
    EXPECT_FALSE(w->needsTestResults());
    EXPECT_THAT(
        deviceLines(),
        Contains(QString("The instrument now holds an incomplete look-up table: run the linearization again.")));
}

// Each tail ends with the refused request, which shows that nothing was sent after it. The first
// case cannot show by its tail how many chunks went out; FiftiethChunkRefusedSendsNoMore counts
// them.
INSTANTIATE_TEST_SUITE_P(Cases, Bw35UploadFails,
                         ::testing::Values(UploadFault{"FiftiethChunk", 1027, 49, {1027}, 48},
                                           UploadFault{"ClosingChunk", 1027, 96, {1027, 1027}, 95},
                                           UploadFault{"CalibrationRead", 8004, 0, {1027, 8004}, 95},
                                           UploadFault{"CalibrationWrite", 8005, 0, {1027, 8004, 8005}, 95}),
                         testsupport::ByName());

TEST_F(LinWizardTest, FiftiethChunkRefusedSendsNoMore)
{
    auto w = openBw35();
    sim->addFault(Fault{FaultKind::Refuse, 1, 1027, 0, 49});
    const size_t from = mark();
    uploadFrom(*w, lutFile());
    // 49 accepted chunks and the refused one. Neither the closing chunk nor the calibration
    // requests follow a broken table.
    EXPECT_EQ(codesSince(from), std::vector<int>(50, 1027));
}

} // namespace
