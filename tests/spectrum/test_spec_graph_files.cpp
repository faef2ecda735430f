// The spectrum graph's files (.spc, .dat, N42) and its drag source.

#include "spectrum/simple_spectrum_serializer.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"
#include "tests/spectrum/graph_test_util.h"
#include "tests/spectrum/n42_check.h"
#include "tests/spectrum/qstring_print.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QDataStream>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#include <sys/stat.h>

using namespace graphtest;
using testsupport::TempDir;

namespace {

// Drives a real graph widget and checks what its slots write to files, read from files and hand
// over in a drag. A file test either fills a slot, saves it into a temporary directory and reads
// the result back, or writes a text by hand and opens it in the graph. Calls that raise a modal
// box or dialog need their answer set up beforehand, since they wait until it is closed. The drag
// tests decode the payload into a Spectrum again and compare it with what the slot held.
QString q(const std::string &s) { return QString::fromStdString(s); }

QStringList fileLines(const QString &path)
{
    // A file that can't be opened gives an empty list, so a size check on the result fails instead
    // of the helper.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // A final line end leaves one empty piece after the split; dropping it makes the size the
    // number of written lines. An empty last line beyond that still counts.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void writeText(const QString &path, const QString &text)
{
    // ASSERT_TRUE returns from this helper alone, so after a failed write the calling test is
    // marked failed but runs on.
    ASSERT_TRUE(testsupport::writeFile(path.toStdString(), text.toStdString()));
}

// A .spc text of the given counts, times and trailer (an empty trailer: none).
QString spcText(const QVector<int> &counts, long long live, long long clock, const QString &trailer)
{
    QString t = QString::number(live) + '\n' + QString::number(clock) + '\n';
    for (int c : counts) t += QString::number(c) + '\n';
    if (!trailer.isEmpty()) t += trailer + '\n';
    return t;
}

// The graph and the directory are new for each test, so neither slots nor files carry over from
// one to the next.
class GraphFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings outlive a widget, so they are cleared before the graph is built; the remembered
        // save directory would otherwise leak between tests.
        testsupport::clearSettings();
        // The arguments that vary in the tests below: the second is 1 for a graph that asks for
        // the slot on loading, the third is the channel count, the fourth turns on signed display
        // and the fifth lets a slot be dragged.
        g.reset(new specGraphWidget(nullptr, 0, 1024, false, true));
    }
    void fill(int slot, int channels)
    {
        QVector<int> v(channels);
        // Mixes signs so that a lost minus or a shifted channel shows: channel 3 holds -4, channel
        // 4 holds 12, channel 10 holds -11.
        for (int i = 0; i < channels; ++i) v[i] = (i % 7 == 3) ? -(i + 1) : i * 3;
        g->liveData(0, 0, v, slot);
        // The fields are set after liveData so that the call can't overwrite them. Both times are
        // above 4294967295, so passing either through 32 bits anywhere would change it.
        g->spect[slot].liveTime = 5000000123LL;
        g->spect[slot].clockTime = 6000000456LL;
        g->spect[slot].fwhm = 7.5f;
        g->spect[slot].a3[0] = 1.5f;
        g->spect[slot].a3[1] = 2.99f;
        g->spect[slot].a3[2] = 0.0001f;
        g->spect[slot].enabled = 1;
        // saveFile takes the current slot, so a test that fills slot 3 must also make it current.
        g->currentSpect = slot;
    }

    TempDir dir;
    std::unique_ptr<specGraphWidget> g;
};

TEST_F(GraphFiles, SpcSavesAndLoadsBackUnchanged)
{
    fill(0, 1024);
    const QString path = q(dir.file("a.spc"));
    ASSERT_TRUE(g->saveFile(path));
    const QStringList lines = fileLines(path);
    // Two time lines, 1024 counts and the trailer make 1027.
    ASSERT_EQ(lines.size(), 1027);
    EXPECT_EQ(lines[0], "5000000123");
    EXPECT_EQ(lines[1], "6000000456");
    // Index 5 is channel 3, after the two time lines; fill gave it -4.
    EXPECT_EQ(lines[2 + 3], QString::number(-4));
    // The trailer holds the FWHM with two decimals, then the three coefficients with six, parted
    // by single spaces.
    EXPECT_EQ(lines[1026], "7.50 1.500000 2.990000 0.000100");

    specGraphWidget other(nullptr, 0, 1024, false, true);
    QSignalSpy loaded(&other, &specGraphWidget::spectrumLoadedExternaly);
    other.openFile(path);
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toInt(), 0);
    EXPECT_EQ(loaded.at(0).at(1).toString(), "a.spc");
    const TGraphSpectrum &t = other.spect[0];
    EXPECT_EQ(t.liveTime, 5000000123LL);
    EXPECT_EQ(t.clockTime, 6000000456LL);
    EXPECT_EQ(t.channels, 1024);
    EXPECT_EQ(std::memcmp(t.data, g->spect[0].data, 1024 * sizeof(int)), 0);
    // The float copy of the counts has to be filled by the load as well, sign included.
    EXPECT_EQ(t.fdata[3], -4.0f);
    EXPECT_FLOAT_EQ(t.fwhm, 7.5f);
    EXPECT_FLOAT_EQ(t.a3[1], 2.99f);
    EXPECT_EQ(t.enabled, 1);

    // Saving the loaded slot must give the same bytes, which also covers fields not compared
    // above, such as the first and third coefficients.
    const QString again = q(dir.file("b.spc"));
    ASSERT_TRUE(other.saveFile(again));
    EXPECT_EQ(testsupport::readFile(again.toStdString()), testsupport::readFile(path.toStdString()));
}

TEST_F(GraphFiles, SavingWritesTheSlotsOwnChannelCount)
{
    fill(3, 256);
    const QString path = q(dir.file("s256.spc"));
    ASSERT_TRUE(g->saveFile(path));
    // 256 counts, two times and the trailer: the length follows the slot, not the 1024 channels
    // the graph was built with.
    EXPECT_EQ(fileLines(path).size(), 256 + 3);
}

TEST_F(GraphFiles, FwhmInHundredths)
{
    fill(0, 1024);
    // An FWHM of 750 stands for 7.50. The save writes it as 7.50, and a trailer that says 750 is
    // read back as 7.5.
    g->spect[0].fwhm = 750;
    const QString path = q(dir.file("h.spc"));
    ASSERT_TRUE(g->saveFile(path));
    EXPECT_TRUE(fileLines(path).last().startsWith("7.50 "));
    writeText(path, spcText(QVector<int>(1024, 1), 1, 2, "750 0 3 0"));
    g->openFile(path);
    EXPECT_FLOAT_EQ(g->spect[0].fwhm, 7.5f);
}

struct MalformedCase {
    const char *name;
    QString text;
    QString warning;        // empty: loads
    int channels;           // expected channels of the slot after loading
    // Zero where no trailer is accepted.
    float fwhm;
    // Expected in channel 0; rows with a warning leave this and the two numbers before it unused.
    int firstCount;
};

TEST_F(GraphFiles, MalformedFiles)
{
    const QVector<int> counts1024(1024, 4);
    QString blankAmongCounts = spcText(counts1024, 1, 2, "7.5 0 3 0");
    // replace changes each match that doesn't overlap the one before, so blanks land between
    // counts 1 and 2, 4 and 5, 7 and 8 and so on, 341 in all.
    blankAmongCounts.replace(QStringLiteral("\n4\n4\n"), QStringLiteral("\n4\n\n4\n"));
    QString letters = spcText(counts1024, 1, 2, "7.5 0 3 0");
    // The text starts with the live time 1, which becomes x. The next replace finds its pattern
    // once, where the clock time 2 meets the first count, so channel 0 reads as 0 while the
    // trailer stays good.
    letters.replace(0, 1, QStringLiteral("x"));
    letters.replace(QStringLiteral("2\n4\n"), QStringLiteral("2\nfour\n"));
    QString crlf = spcText(counts1024, 1, 2, "7.5 0 3 0");
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QString noLastLineEnd = spcText(counts1024, 1, 2, "6.5 0 3 0");
    // Cuts the line end after the trailer, not a character of it. The FWHM of 6.5 must still be
    // read from that unfinished line.
    noLastLineEnd.chop(1);
    const QString tooShort = QStringLiteral("File must have 1027 or 1028 lines!");

    const MalformedCase cases[] = {
        {"one line short", spcText(QVector<int>(1023, 4), 1, 2, QString()), tooShort, 0, 0, 0},
        {"blank among counts", blankAmongCounts, tooShort, 0, 0, 0},
        {"empty file", QString(), tooShort, 0, 0, 0},
        {"no trailer", spcText(counts1024, 1, 2, QString()), QString(), 1024, 0, 4},
        {"trailer with two spaces", spcText(counts1024, 1, 2, "7.5  0 3 0"), QString(), 1024, 0, 4},
        {"letters read as 0", letters, QString(), 1024, 7.5f, 0},
        {"longer file", spcText(QVector<int>(1100, 4), 1, 2, "7.5 0 3 0"), QString(), 1024, 0, 4},
        {"CRLF line ends", crlf, QString(), 1024, 7.5f, 4},
        {"missing last line end", noLastLineEnd, QString(), 1024, 6.5f, 4},
        {"512 channels with trailer", spcText(QVector<int>(512, 4), 1, 2, "7.5 0 6 0"), QString(), 512, 7.5f, 4},
        {"512 channels without trailer", spcText(QVector<int>(512, 4), 1, 2, QString()), QString(), 512, 0, 4},
    };
    for (const MalformedCase &c : cases) {
        SCOPED_TRACE(c.name);
        g.reset(new specGraphWidget(nullptr, 0, 1024, false, true));
        // The slot starts full of 99, so a refused file can be told by the 99 left in channel 0,
        // and a loaded one by its replacement.
        g->liveData(0, 0, QVector<int>(1024, 99), 0);
        const QString path = q(dir.file("m.spc"));
        writeText(path, c.text);
        QString shown = "none";
        if (!c.warning.isEmpty()) testsupport::answerMessageBox(&shown);
        g->openFile(path);
        if (!c.warning.isEmpty()) {
            EXPECT_EQ(shown, c.warning);
            EXPECT_EQ(g->spect[0].data[0], 99);
            continue;
        }
        EXPECT_EQ(shown, "none");
        EXPECT_EQ(g->spect[0].channels, c.channels);
        EXPECT_EQ(g->numChannels(), 1024);
        EXPECT_FLOAT_EQ(g->spect[0].fwhm, c.fwhm);
        EXPECT_EQ(g->spect[0].data[0], c.firstCount);
        // Looks one channel past the loaded ones. With 512 channels the old 99 there must be
        // cleared; with 1100 counts in the file the 1025th must not be stored.
        EXPECT_EQ(g->spect[0].data[c.channels], 0);
    }
}

// A trailer that says nan or inf anywhere is no calibration: the counts load, the
// FWHM is 0 and the coefficients are left to the graph's default, as without one.
TEST_F(GraphFiles, ANonFiniteTrailerCountsAsMissing)
{
    // Tries the bad value in the FWHM and in different coefficients, with a sign and in all four
    // fields: one is enough to drop the whole trailer, including a good 7.5.
    for (const char *trailer : {"nan 0 3 0", "7.5 0 inf 0", "7.5 0 3 -inf", "7.5 nan 3 0", "inf inf inf inf"}) {
        SCOPED_TRACE(trailer);
        g.reset(new specGraphWidget(nullptr, 0, 1024, false, true));
        const QString path = q(dir.file("t.spc"));
        writeText(path, spcText(QVector<int>(1024, 4), 1, 2, trailer));
        g->openFile(path);
        EXPECT_EQ(g->spect[0].channels, 1024);
        EXPECT_EQ(g->spect[0].data[0], 4);
        // An exact comparison also catches a nan that slipped through, since nan equals nothing.
        EXPECT_EQ(g->spect[0].fwhm, 0.0f);
        for (float a : g->spect[0].a3) EXPECT_EQ(a, 0.0f);
    }
}

TEST_F(GraphFiles, UnreadableFileWarns)
{
    QMessageBox *seen = nullptr;
    // The first error has an empty text, so the start value tells a box with no text from a box
    // that never came.
    QString title, text = "unset";
    const auto catchBox = [&] {
        testsupport::whenModal<QMessageBox>([&](QMessageBox *b) {
            // Used later as a flag and not dereferenced: the box may be gone once openFile
            // returns, so its title and text are copied here.
            seen = b;
            title = b->windowTitle();
            text = b->text();
            b->accept();
        });
    };
    catchBox();
    g->openFile(q(dir.file("missing.spc")));
    EXPECT_TRUE(seen);
    EXPECT_EQ(title, "File open error");
    EXPECT_EQ(text, QString());

    // A disk image without a line end is refused before it is read, and the slot stays empty.
    ASSERT_TRUE(testsupport::writeSparseFile(dir.file("disk.spc"), 1LL << 30));
    // Cleared before each further open, so that the previous box can't pass for a new one.
    seen = nullptr;
    catchBox();
    g->openFile(q(dir.file("disk.spc")));
    EXPECT_TRUE(seen);
    EXPECT_EQ(title, "File open error");
    EXPECT_TRUE(text.startsWith("This is not a spectrum file: the file is larger than ")) << text.toStdString();
    EXPECT_FALSE(g->spect[0].enabled);

    // Nor is a named pipe or a device opened: an open of a pipe waits for its writer.
    ASSERT_EQ(::mkfifo(dir.file("pipe.spc").c_str(), 0600), 0);
    // The expected message quotes the file name without its directory. /dev/zero has no end, so a
    // load that tried to read it whole would not finish.
    for (const auto &[path, what] :
         {std::pair<std::string, QString>{dir.file("pipe.spc"), "\"pipe.spc\" is a named pipe."},
          {"/dev/zero", "\"zero\" is a device."}}) {
        seen = nullptr;
        catchBox();
        g->openFile(q(path));
        EXPECT_TRUE(seen);
        EXPECT_EQ(text, "This is not a spectrum file: " + what);
        EXPECT_FALSE(g->spect[0].enabled);
    }
}

TEST_F(GraphFiles, SignedDisplayUsesTheValuesOnlyForm)
{
    g.reset(new specGraphWidget(nullptr, 0, 480, true, false));
    g->liveData(0, 0, QVector<float>{-1.5f, 2.5f, -3.0f}, 0);
    const QString path = q(dir.file("v.dat"));
    ASSERT_TRUE(g->saveFile(path));
    // One value per line, with no times and no trailer. Fractions are cut towards zero: -1.5
    // becomes -1 and 2.5 becomes 2.
    EXPECT_EQ(fileLines(path), QStringList({"-1", "2", "-3"}));
    writeText(path, "5\n-6\n");
    g->openFile(path);
    EXPECT_EQ(g->spect[0].channels, 3);  // the slot's own count
    EXPECT_EQ(g->spect[0].data[0], 5);
    EXPECT_EQ(g->spect[0].data[1], -6);
    // The file has two values for three channels; the missing one becomes 0 instead of keeping the
    // old -3.
    EXPECT_EQ(g->spect[0].data[2], 0);
}

TEST_F(GraphFiles, DeviceModeAsksForTheSlot)
{
    const QString path = q(dir.file("slot.spc"));
    writeText(path, spcText(QVector<int>(1024, 8), 1, 2, "7.5 0 3 0"));
    g.reset(new specGraphWidget(nullptr, 1, 1024, false, true));
    QSignalSpy loaded(g.get(), &specGraphWidget::spectrumLoadedExternaly);
    bool asked = false;
    answerSlotQuestion(5, &asked);
    g->openFile(path);
    EXPECT_TRUE(asked);
    EXPECT_EQ(g->currentSpect, 5);
    EXPECT_EQ(g->spect[5].data[0], 8);
    ASSERT_EQ(loaded.count(), 1);
    // The signal carries the slot chosen in the question, not the one that was current before.
    EXPECT_EQ(loaded.at(0).at(0).toInt(), 5);

    // Cancelled: the file still loads, into the current slot.
    g->currentSpect = 2;
    answerSlotQuestion(-1);
    g->openFile(path);
    EXPECT_EQ(g->currentSpect, 2);
    EXPECT_EQ(g->spect[2].data[0], 8);
}

TEST_F(GraphFiles, FailedSavesAreReported)
{
    fill(0, 1024);
    for (int n42 = 0; n42 < 2; ++n42) {
        QString title, text;
        testsupport::whenModal<QMessageBox>([&](QMessageBox *b) {
            title = b->windowTitle();
            text = b->text();
            b->accept();
        });
        const QString path = q(dir.file("no/such/dir/x.spc"));
        // Both save forms go through the same check: the first pass writes text, the second N42.
        // The parent directories don't exist, so neither can create its file.
        EXPECT_FALSE(n42 ? g->saveFileAnsi42(path) : g->saveFile(path));
        EXPECT_EQ(title, "Save spectrum");
        EXPECT_EQ(text, "Can't save spectrum to file.");
    }
}

TEST_F(GraphFiles, TheN42FilterDecidesTheFormAndTheDirectoryIsRemembered)
{
    fill(0, 256);
    // The name ends in .spc although the XML filter is picked, so the test shows that the filter
    // decides and not the extension.
    const QString path = q(dir.file("typed.spc"));
    testsupport::whenModal<QFileDialog>([&](QFileDialog *d) {
        d->selectNameFilter(QStringLiteral("XML files [ANSI N42.42] (*.xml)"));
        d->selectFile(path);
        // QFileDialog makes accept protected while QDialog has it public; being virtual, the call
        // still runs the file dialog's own accept.
        static_cast<QDialog *>(d)->accept();
    });
    g->saveSpectrum();
    QString error;
    ASSERT_TRUE(n42check::wellFormed(path, &error)) << error.toStdString();
    bool ok = false;
    const QVector<int> counts = n42check::decodeCountedZeroes(
        n42check::xpath(path, "string(" + n42check::n42("Measurement/DetectorData/DetectorMeasurement/"
                                                          "SpectrumMeasurement/Spectrum/ChannelData") + ")"),
        &ok);
    ASSERT_TRUE(ok);
    // The slot has 256 channels, yet the N42 data is filled up to 1024; the channels from 256 on
    // hold zeroes.
    ASSERT_EQ(counts.size(), 1024);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(counts[i], g->spect[0].data[i]) << i;
    EXPECT_EQ(counts[256], 0);
    // The clock time 6000000456 is in microseconds: 6000.000456 seconds, written with five
    // decimals as 6000.00046.
    EXPECT_EQ(n42check::xpath(path, "string(" + n42check::n42("Measurement/DetectorData/SampleRealTime") + ")"),
              "PT6000.00046S");

    EXPECT_EQ(QSettings().value("LastSaveLoadDir").toString(), q(dir.path()));
    QString opened;
    testsupport::whenModal<QFileDialog>([&](QFileDialog *d) {
        opened = d->directory().absolutePath();
        // Rejecting ends loadSpectrum without a file; the directory the dialog opened in is all
        // that is wanted.
        d->reject();
    });
    g->loadSpectrum();
    EXPECT_EQ(opened, q(dir.path()));
}

TEST_F(GraphFiles, TheSpcFilterWritesText)
{
    fill(0, 1024);
    const QString path = q(dir.file("plain.spc"));
    // No filter is picked here, so the dialog's preset one applies and gives the text form.
    testsupport::whenModal<QFileDialog>([&](QFileDialog *d) {
        d->selectFile(path);
        static_cast<QDialog *>(d)->accept();
    });
    g->saveSpectrum();
    EXPECT_EQ(fileLines(path).size(), 1027);
}

// --- drag source ------------------------------------------------------------

std::shared_ptr<Spectrum> decodeDrag(const QMimeData *mime)
{
    auto s = std::make_shared<Spectrum>();
    // Kept in a named variable because the stream reads through a pointer to it and needs it alive
    // until the decoding is done.
    QByteArray bytes = mime->data(QStringLiteral("application/x-orvane"));
    QDataStream in(&bytes, QIODevice::ReadOnly);
    SimpleSpectrumSerializer ser(s);
    in >> ser;
    return s;
}

TEST_F(GraphFiles, TheDraggedSpectrumKeepsEveryChannelAndItsLabel)
{
    SpecPan panel(nullptr, 1, 1024, QStringLiteral("HZ-8"), false, 2, true);
    panel.addNamedLayer(QStringLiteral("Accumulated"), 0, 1024, 0, false);
    panel.switchToLayer(0);
    // The label is built from the panel's name, the layer's name and this property, which brings
    // its own leading space.
    panel.setProperty("ID item", QStringLiteral(" #12"));
    specGraphWidget *pg = panel.graph;
    QVector<int> v(1024, 2);
    // A different value in the last channel shows a payload that was cut short or shifted.
    v[1023] = 77;
    pg->liveData(0, 0, v, 0);
    pg->spect[0].liveTime = 5000000000LL;
    pg->spect[0].fwhm = 6.5f;
    pg->spect[0].neutrons = 4;

    // The caller owns the returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> mime(pg->dragMimeData());
    ASSERT_TRUE(mime);
    ASSERT_TRUE(mime->hasFormat("application/x-orvane"));
    auto s = decodeDrag(mime.get());
    ASSERT_EQ(s->data().size(), 1024);
    EXPECT_EQ(s->data()[1023], 77);
    EXPECT_EQ(s->liveTime(), 5000000000ULL);
    EXPECT_FLOAT_EQ(s->fwhmCs137(), 6.5f);
    EXPECT_EQ(s->property("neutrons").toInt(), 4);
    EXPECT_EQ(s->property("label").toString(), "HZ-8 : Accumulated #12");
    EXPECT_EQ(s->property("negative_values").toInt(), 0);
}

TEST_F(GraphFiles, NothingToDrag)
{
    EXPECT_EQ(g->dragMimeData(), nullptr);  // slot not shown
    g->liveData(0, 0, QVector<int>(10, 1), 0);
    g->spect[0].enabled = 1;
    std::unique_ptr<QMimeData> ok(g->dragMimeData());
    EXPECT_TRUE(ok);
    // Same data and an enabled slot as above; the last argument alone makes the payload null.
    specGraphWidget noDrag(nullptr, 0, 1024, false, false);
    noDrag.liveData(0, 0, QVector<int>(10, 1), 0);
    noDrag.spect[0].enabled = 1;
    EXPECT_EQ(noDrag.dragMimeData(), nullptr);
    // A press then starts nothing (a drag would block here).
    noDrag.resize(400, 200);
    noDrag.show();
    QTest::mousePress(&noDrag, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    QTest::mouseRelease(&noDrag, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    EXPECT_EQ(noDrag.findChildren<QDrag *>().size(), 0);
}

TEST_F(GraphFiles, APressOnAShownSlotStartsADragWithThePayload)
{
    g->liveData(0, 0, QVector<int>(1024, 3), 0);
    g->spect[0].enabled = 1;
    g->resize(400, 200);
    g->show();
    // The press is sent once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    // The offscreen platform ends a drag at once; the drag object stays with
    // the graph until the event loop deletes it.
    QTest::mousePress(g.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    const QList<QDrag *> drags = g->findChildren<QDrag *>();
    // The drag is a child of the graph, so it can be found there. It must be looked at before
    // events are processed again.
    ASSERT_EQ(drags.size(), 1);
    ASSERT_TRUE(drags.front()->mimeData());
    const auto s = decodeDrag(drags.front()->mimeData());
    EXPECT_EQ(s->data(), QVector<int>(1024, 3));
    EXPECT_FALSE(drags.front()->pixmap().isNull());
    QTest::mouseRelease(g.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
}

} // namespace
