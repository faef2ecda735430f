// The VN-16 and VN-17 method dialogs' files against the simulated instruments:
// standard spectra downloaded to and uploaded from spectrum files, and whole
// methods with their 22 spectra saved to and loaded from method text files.
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/vn16_methods_fixture.h"
#include "tests/sim/sim_hz8_methods.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSettings>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using orvsim::Bytes;
using testsupport::ModalDriver;
using namespace vn16test;

namespace {

// Drives the method dialogs through their own buttons and compares three views of the result: the
// files written, the requests the simulated instrument received and the message boxes shown. A
// test queues the answer of the next file dialog in driver.files, takes mark() as its position in
// the request log, clicks, and then asks count, last or codesSince what went out after that
// position. Errors are prepared with sim->addFault, and open or edit changes what the simulator
// holds. Queue, mark and fault have to be in place before the click, because the checks right
// behind it expect the work to be done.
QString q(const std::string &s) { return QString::fromStdString(s); }

// Text that ends in a newline splits into one empty element too many, which is taken off here.
// Just one is removed, so a second empty line at the end still counts.
QStringList fileLines(const std::string &path)
{
    QStringList l = q(testsupport::readFile(path)).split('\n');
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

// Channel i sits at byte 124 + 4 * i, so the block must hold at least 124 + 4 * n bytes: 4220 for
// 1024 channels.
std::vector<uint32_t> countsOf(const Bytes &block, int n)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(orvsim::getU32(block, 124 + 4 * size_t(i)));
    return out;
}

// Gives 2 + counts lines, with each channel holding first plus its index, so a lost or shifted
// line shows in the last count: 1023 for spcText(1024). The trailer is appended as it stands and
// has to bring its own newline.
std::string spcText(int counts, const std::string &trailer = std::string(), int first = 0)
{
    std::string t = "11\n22\n";
    for (int i = 0; i < counts; ++i) t += std::to_string(first + i) + "\n";
    return t + trailer;
}

// GoogleTest builds a new fixture for each test and model, so the directory member is new each
// time; the check for an empty directory after a stopped save depends on that.
class Vn16MethodFiles : public Vn16MethodsTest {
protected:
    testsupport::TempDir dir;
};

// ---- Standard spectra -----------------------------------------------------------------

TEST_P(Vn16MethodFiles, DownloadThenUploadKeepsFullCountsAndLongTimes)
{
    std::vector<uint32_t> counts(1024);
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = uint32_t(i * 7);
    // Both values lie above 2147483647, the top of a signed 32-bit number, so a signed step on the
    // way to the file or back would show.
    counts[5] = 4000000000u;
    counts[1023] = 4294967295u;
    // 2^33 needs more than 32 bits: cut to 32, the two times would read 0 and 5. They differ by 5
    // so that swapping them is noticed as well.
    const uint64_t live = uint64_t(1) << 33, clock = (uint64_t(1) << 33) + 5;
    ASSERT_TRUE(open([&](orvsim::Instrument &in) {
        orvsim::handheldState(in).method_spectra[orvsim::MethodSpectrumKey("Soil", 3, 0)] =
            orvsim::p12SpectrumBlock(counts, live, clock, 712);
    }));
    ModalDriver driver;
    openEditor(1);
    const std::string path = dir.file("std3.spc");
    driver.files = {q(path)};
    size_t from = mark();
    click(button("btn_download3"));
    EXPECT_EQ(driver.dialogs.value(0), "Save a spectrum file");
    EXPECT_EQ(driver.fileFilters, QStringList{"Spectrum files (*.spc)"});
    const QStringList lines = fileLines(path);
    // Two time lines and 1024 counts. Channel i is therefore at lines[i + 2], and the last one,
    // 1023, at lines[1025].
    ASSERT_EQ(lines.size(), 1026);
    EXPECT_EQ(lines[0], "8589934592");
    EXPECT_EQ(lines[1], "8589934597");
    EXPECT_EQ(lines[2 + 5], "4000000000");
    EXPECT_EQ(lines[1025], "4294967295");

    driver.files = {q(path)};
    from = mark();
    click(button("btn_upload7"));
    // Exactly one request: the upload sends the spectrum and does not read it back.
    EXPECT_EQ(codesSince(from), std::vector<int>{8352});
    EXPECT_EQ(driver.dialogs.value(1), "Upload calib spectrum file");
    const Bytes r = last(8352, from);
    EXPECT_EQ(getU16(r, 0), 7);
    EXPECT_EQ(textAt(r, 2, 16), "Soil");
    const Bytes back = storedSpectrum("Soil", 7, 0);
    ASSERT_EQ(back.size(), 4220u);
    EXPECT_EQ(orvsim::getU32(back, 0), 1024u);
    // The block keeps the clock time at 106 and the live time at 114, while the file has the live
    // time first, so the reader has to cross them over.
    EXPECT_EQ(getU64(back, 114), live);
    EXPECT_EQ(getU64(back, 106), clock);
    EXPECT_EQ(countsOf(back, 1024), counts);
    EXPECT_EQ(getU16(back, 4), 0); // the FWHM does not travel
    EXPECT_TRUE(driver.boxes.isEmpty()) << seen(driver).join("|").toStdString();

    // The local background's 256 channels: slot 65000, 258 lines.
    driver.files = {q(dir.file("bg.spc"))};
    from = mark();
    click(button("btn_download_u_bg256"));
    // A spectrum request carries the slot in its first two bytes and the type at byte 20, where 0
    // stands for 1024 channels and 1 for 256.
    EXPECT_EQ(getU16(last(8353, from), 0), 65000);
    EXPECT_EQ(getU16(last(8353, from), 20), 1);
    EXPECT_EQ(fileLines(dir.file("bg.spc")).size(), 258);
}

TEST_P(Vn16MethodFiles, DownloadFailuresLeaveNoFile)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(1);
    // Cancelled: nothing asked of the instrument.
    driver.files = {QString()};
    size_t from = mark();
    click(button("btn_download0"));
    EXPECT_EQ(count(8353, from), 0u);

    sim->addFault({orvsim::FaultKind::Status, 1, 8353, 2});
    driver.files = {q(dir.file("no.spc"))};
    click(button("btn_download0"));
    EXPECT_EQ(seen(driver), QStringList{"Database error / Could not save spectrum!"});
    EXPECT_FALSE(QFileInfo::exists(q(dir.file("no.spc"))));

    driver.boxes.clear();
    // Called directly so that the path can name a directory that does not exist; the read itself
    // succeeds here and just the writing fails, which has a box of its own.
    dialog()->downloadSpectrum(0, 0, q(dir.file("missing/dir/x.spc"))); // no file dialog

    EXPECT_EQ(seen(driver), QStringList{"Save spectrum / Can't save spectrum to file."});

    // A reply claiming more channels than its record holds gives 1024 counts.
    edit([](orvsim::Instrument &in) { orvsim::handheldState(in).calib_channels = 70000; });
    driver.files = {q(dir.file("big.spc"))};
    click(button("btn_download1"));
    EXPECT_EQ(fileLines(dir.file("big.spc")).size(), 1026);
    // Zero channels still make a file, holding the two time lines alone.
    edit([](orvsim::Instrument &in) { orvsim::handheldState(in).calib_channels = 0; });
    driver.files = {q(dir.file("none.spc"))};
    click(button("btn_download1"));
    EXPECT_EQ(fileLines(dir.file("none.spc")).size(), 2);
}

// One file text given to an upload button, with what should come of it. The message is tested by
// its first character, so it must be a string, never a null pointer.
struct UploadCase {
    const char *name;
    std::string text;
    // 0 clicks the 1024-channel button and 1 the 256-channel one; the button, not the file,
    // decides how many counts are wanted.
    int type;
    const char *message; // empty: uploaded
    uint32_t lastCount;  // of the uploaded spectrum
};

TEST_P(Vn16MethodFiles, UploadReaderTable)
{
    // Four fields on one line. This cannot be read as a count, so it is refused when it stands
    // where a count is still expected.
    const std::string trailer = "750 0.5 2.98 1.5e-05\n";
    // With N the button's channels, a file passes once it has two times and N counts; the rest is
    // passed over, so 1024 counts on a 256 button send channels 0 to 255. The two refusals differ
    // by what is met first. 256 counts with a trailer on a 1024 button meet the trailer as the
    // 257th count, "must be spectrum data"; without it the lines run out, "must have 1027 or 1028
    // lines". The empty-line case has 1105 lines in all and is still too short, so an empty line
    // among the counts ends the reading.
    const UploadCase cases[] = {
        {"download form", spcText(1024), 0, "", 1023},
        {"with trailer", spcText(1024, trailer), 0, "", 1023},
        {"trailer and empty line", spcText(1024, trailer + "\n"), 0, "", 1023},
        {"one field at N+3 passed over", spcText(1024, "99\n"), 0, "", 1023},
        {"two-field trailer ends the reading", spcText(1024, "1 2\n7\n"), 0, "", 1023},
        {"more lines than N+4", spcText(1024, trailer + "5\n6\n7\n"), 0, "", 1023},
        {"1024 channels on a 256 button", spcText(1024, trailer), 1, "", 255},
        {"256 channels on a 1024 button", spcText(256, trailer), 0, "Line between 2 and 1025 must be spectrum data!",
         0},
        {"256 channels without trailer on a 1024 button", spcText(256), 0, "File must have 1027 or 1028 lines!", 0},
        {"one count short", spcText(255), 1, "File must have 259 or 260 lines!", 0},
        {"empty line among the counts", spcText(100) + "\n" + spcText(1000), 0, "File must have 1027 or 1028 lines!",
         0},
        {"empty file", "", 1, "File must have 259 or 260 lines!", 0},
        {"letters in a count", "11\n22\n1\nabc\n" + spcText(300), 1, "Line between 2 and 257 must be spectrum data!",
         0},
        {"live time no number", "1.5\n22\n" + spcText(256), 1, "First line must be live time!", 0},
    };
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(1);
    for (const UploadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("u.spc");
        ASSERT_TRUE(testsupport::writeFile(path, c.text));
        driver.boxes.clear();
        driver.files = {q(path)};
        const size_t from = mark();
        click(button(c.type == 0 ? "btn_upload2" : "btn_upload256_2"));
        if (*c.message) {
            EXPECT_EQ(count(8352, from), 0u);
            EXPECT_EQ(seen(driver), QStringList{QString("File open error / ") + c.message});
            continue;
        }
        EXPECT_TRUE(driver.boxes.isEmpty()) << seen(driver).join("|").toStdString();
        const Bytes r = last(8352, from);
        // A 50-byte head and the 4220-byte block. The size is the same for 256 channels; the
        // block's own channel count tells how many are meant.
        ASSERT_EQ(r.size(), 4270u);
        const int n = c.type == 0 ? 1024 : 256;
        EXPECT_EQ(orvsim::getU32(r, 50), uint32_t(n));
        // The last count of the block: byte 1194 of the request for 256 channels, and byte 4266,
        // its final four bytes, for 1024.
        EXPECT_EQ(orvsim::getU32(r, 50 + 124 + 4 * size_t(n - 1)), c.lastCount);
        EXPECT_EQ(orvsim::getU32(r, 50 + 4), 0u); // no FWHM is sent
    }
    // A refused upload is told and enables nothing.
    driver.boxes.clear();
    ASSERT_TRUE(testsupport::writeFile(dir.file("u.spc"), spcText(256)));
    // Clears the stored local background so that its buttons start disabled; otherwise the checks
    // below could not tell whether the upload enabled them.
    edit([](orvsim::Instrument &in) {
        orvsim::Vn16SimMethod m = orvsim::vn16DefinedMethod("Soil");
        m.local_bg = 0;
        orvsim::handheldState(in).methods["Soil"] = orvsim::p15MethodRecord(m);
    });
    host->open(2);
    EXPECT_FALSE(button("btn_show_u_bg_256")->isEnabled());
    // Spent by the first upload, so the same file goes through on the second click.
    sim->addFault({orvsim::FaultKind::Status, 1, 8352, 1});
    driver.files = {q(dir.file("u.spc"))};
    click(button("btn_upload_u_bg_256"));
    EXPECT_EQ(seen(driver), QStringList{"Database error / Could not upload spectrum!\n"});
    EXPECT_FALSE(button("btn_show_u_bg_256")->isEnabled());
    driver.boxes.clear();
    driver.files = {q(dir.file("u.spc"))};
    click(button("btn_upload_u_bg_256"));
    EXPECT_TRUE(driver.boxes.isEmpty());
    EXPECT_TRUE(button("btn_show_u_bg_256")->isEnabled());
    EXPECT_TRUE(button("btn_download_u_bg256")->isEnabled());
    // The 1024-channel background is a spectrum of its own and stays disabled, since just the
    // 256-channel one was uploaded.
    EXPECT_FALSE(button("btn_show_u_bg")->isEnabled());
    EXPECT_EQ(orvsim::getU32(storedSpectrum("Soil", 65000, 1), 0), 256u);
    // A file that cannot be opened.
    driver.boxes.clear();
    dialog()->uploadSpectrum(1, 0, q(dir.file("absent.spc"))); // no file dialog
    ASSERT_EQ(driver.boxes.size(), 1);
    EXPECT_EQ(driver.boxes[0].title, "File open error");
    EXPECT_EQ(driver.boxes[0].text, "");
}

// ---- Method text files -----------------------------------------------------------------

TEST_P(Vn16MethodFiles, SavedMethodLoadsIntoAnotherWithAllItsSpectra)
{
    ASSERT_TRUE(open([](orvsim::Instrument &in) {
        orvsim::Vn16SimMethod m = orvsim::vn16DefinedMethod("Soil");
        // This bound and the 12000 below must reach the other method bit for bit, which the byte
        // comparison of the ROI ranges checks.
        m.rows[3].roi_low[2] = 661.657f;
        m.rows[9].roi_high[5] = 12000;
        for (int k = 6; k <= 9; ++k) { // every row a component, so that all 22 spectra go
            m.rows[k].component = "C" + std::to_string(k);
            m.rows[k].row_defined = m.rows[k].comp_defined = 1;
        }
        m.rows[9].component = "Sr-90";
        m.rows[2].values[8] = 1e6f;
        orvsim::handheldState(in).methods["Soil"] = orvsim::p15MethodRecord(m);
    }));
    ModalDriver driver;
    openEditor(1);
    // The typed name serves for the offered file name alone; the first line of the file keeps the
    // name the method was opened under.
    line("e_method_name")->setText("Soil new");
    const std::string path = dir.file("soil.txt");
    driver.files = {q(path)};
    size_t from = mark();
    click(button("btn_save_to_file"));
    EXPECT_EQ(driver.offered.value(0), "Soil new.txt");
    EXPECT_EQ(driver.fileFilters, QStringList{"calibration files (*.txt)"});
    EXPECT_EQ(seen(driver), QStringList{"Calibration / Calibration saved."});
    EXPECT_EQ(count(8349, from), 0u);
    // Ten standards and the local background, each with 1024 and 256 channels: 11 * 2 reads.
    EXPECT_EQ(count(8353, from), 22u);
    EXPECT_TRUE(dialog()->isVisible());
    const QStringList lines = fileLines(path);
    // Comes to 14404: 247 lines of the method, 11 more, three beside the counts for each of the 22
    // spectra, and 14080 counts.
    ASSERT_EQ(lines.size(), 247 + 11 + 22 * 3 + 11 * (1024 + 256));
    EXPECT_EQ(lines[0], "Soil"); // the name it was opened under
    EXPECT_EQ(lines[1 + 2 * 8], "Sr-90");
    EXPECT_EQ(lines[19 + 9 * 1 + 8], "1e+06");

    // Into another method: the editor takes the file, the instrument its ROIs and spectra.
    const Bytes soil = stored("Soil");
    const Bytes before = stored("Not Defined 4");
    host->open(1);
    click(button("btn_method_4"));
    driver.boxes.clear();
    driver.files = {q(path)};
    from = mark();
    click(button("btn_load_from_file"));
    EXPECT_EQ(driver.dialogs.last(), "Load calib from file");
    EXPECT_TRUE(driver.boxes.isEmpty()) << seen(driver).join("|").toStdString();
    // The ROIs of all rows go in a single write of the method record, not one for each row.
    EXPECT_EQ(count(8349, from), 1u);
    EXPECT_EQ(count(8352, from), 22u);
    EXPECT_EQ(line("e_method_name")->text(), "Soil");
    EXPECT_EQ(line("e_comp_name9")->text(), "Sr-90");
    EXPECT_EQ(line("e_value9_2")->text(), "1e+06");
    EXPECT_EQ(line("e_corr_3")->text(), "1.15");
    EXPECT_EQ(line("e_meas_time")->text(), "120");

    const Bytes now = stored("Not Defined 4");
    // Bytes 100 to 147 of a row are its ROI bounds: six low floats from 100 and six high ones from
    // 124.
    for (int r = 1; r <= 9; ++r)
        for (size_t at = 100; at < 148; ++at) EXPECT_EQ(now[rowAt(r) + at], soil[rowAt(r) + at]) << r << " " << at;
    // Nothing else of the method changed.
    Bytes rest = now;
    // Puts the old ROI bytes back into a copy; if that equals the old record, the write touched
    // nothing else. The loaded names and values are thus in the editor but not yet in the
    // instrument.
    for (int r = 1; r <= 9; ++r) std::memcpy(rest.data() + rowAt(r) + 100, before.data() + rowAt(r) + 100, 48);
    EXPECT_EQ(rest, before);
    for (int standard = 0; standard <= 10; ++standard)
        for (int type = 0; type < 2; ++type) {
            const int slot = standard == 10 ? 65000 : standard;
            const int n = type == 0 ? 1024 : 256;
            const Bytes a = storedSpectrum("Soil", slot, type), b = storedSpectrum("Not Defined 4", slot, type);
            ASSERT_EQ(b.size(), 4220u) << slot << " " << type;
            EXPECT_EQ(countsOf(b, n), countsOf(a, n)) << slot << " " << type;
            EXPECT_EQ(getU64(b, 106), getU64(a, 106));
            EXPECT_EQ(getU64(b, 114), getU64(a, 114));
        }
    // The buttons follow the upload at once, without the editor being opened again.
    for (const char *b : {"btn_show4", "btn_download256_9", "btn_show_u_bg"}) EXPECT_TRUE(button(b)->isEnabled()) << b;

    // Saved again from the editor, the method's lines are those of the file.
    driver.boxes.clear();
    line("e_method_name")->setText("Soil copy");
    driver.files = {q(dir.file("again.txt"))};
    click(button("btn_save_to_file"));
    const QStringList again = fileLines(dir.file("again.txt"));
    ASSERT_GE(again.size(), 258);
    EXPECT_EQ(again[0], "Not Defined 4");
    // The instrument still holds the old names and values at this point, so these lines can match
    // only if the save takes them from the editor's fields.
    EXPECT_EQ(again.mid(1, 246), lines.mid(1, 246));
}

TEST_P(Vn16MethodFiles, ARefusedSpectrumStopsTheSaveAndLeavesNoFile)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(1);
    // The final 5 lets five reads pass, so the save breaks off with spectra already read and has
    // something to leave behind.
    sim->addFault({orvsim::FaultKind::Status, 1, 8353, 1, 5});
    const std::string path = dir.file("m.txt");
    driver.files = {q(path)};
    click(button("btn_save_to_file"));
    EXPECT_EQ(seen(driver), QStringList{"Database error / Could not read spectrum!"});
    EXPECT_FALSE(QFileInfo::exists(q(path)));
    // The whole directory is listed, so a partial file under another name would be found too.
    EXPECT_TRUE(QDir(q(dir.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // Cancelled file dialog: no file, no confirmation.
    driver.boxes.clear();
    driver.files = {QString()};
    const size_t from = mark();
    click(button("btn_save_to_file"));
    EXPECT_TRUE(driver.boxes.isEmpty());
    EXPECT_EQ(count(8353, from), 0u);
}

TEST_P(Vn16MethodFiles, ShortOrForeignFilesLoadNothing)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(2);
    const std::string good = dir.file("good.txt");
    driver.files = {q(good)};
    click(button("btn_save_to_file"));
    ASSERT_TRUE(QFileInfo::exists(q(good)));
    const QStringList lines = fileLines(good);

    // The cut files miss lines at different depths. In the last case index 30 is replaced, which
    // by the layout 19 + 9 + 2 is a value of row 2, while the number of lines stays right.
    const struct {
        const char *name;
        QStringList lines;
    } cases[] = {
        {"ends after line 200", lines.mid(0, 200)},
        {"a spectrum cut short", lines.mid(0, lines.size() - 30)},
        {"an HZ-8 method file", lines.mid(0, 148) + QStringList{"0", "0", "0", "0", "0", "0", "0", "0"}},
        {"a value that is no number", QStringList(lines.mid(0, 30)) << "abc" << lines.mid(31)},
    };
    // A marker for the untouched form: if a bad file were partly taken over, the component name
    // would no longer read "typed".
    const QString edited = "typed";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        line("e_comp_name1")->setText(edited);
        const std::string path = dir.file("bad.txt");
        ASSERT_TRUE(testsupport::writeFile(path, (c.lines.join('\n') + '\n').toStdString()));
        driver.boxes.clear();
        driver.files = {q(path)};
        const size_t from = mark();
        click(button("btn_load_from_file"));
        EXPECT_EQ(seen(driver), QStringList{"Database error / Could not load method!"});
        // Not even the method is read, so the file is checked to its end before the instrument is
        // asked for anything.
        EXPECT_EQ(codesSince(from), std::vector<int>{});
        EXPECT_EQ(line("e_comp_name1")->text(), edited);
    }

    // A method the instrument no longer holds: the editor has the file's names and
    // values, the instrument nothing.
    edit([](orvsim::Instrument &in) { orvsim::handheldState(in).methods.erase("Concrete"); });
    driver.boxes.clear();
    driver.files = {q(good)};
    const size_t from = mark();
    click(button("btn_load_from_file"));
    EXPECT_EQ(seen(driver), QStringList{"Database error / Could not load method!"});
    EXPECT_EQ(count(8349, from) + count(8352, from), 0u);
    // The form is filled before the instrument's record is read, so "K" from the file has replaced
    // "typed" even though the load then failed.
    EXPECT_EQ(line("e_comp_name1")->text(), "K");
}

TEST_P(Vn16MethodFiles, LoadPausesBetweenStandardsAndCancelSaysWhatWent)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(1);
    const std::string path = dir.file("m.txt");
    driver.files = {q(path)};
    click(button("btn_save_to_file"));
    driver.boxes.clear();
    // Long enough that the cancel, 100 ms after the progress dialog appears, falls into the first
    // pause and not into a later upload.
    dialog()->setLoadPauseMs(400);
    // Cancel in the pause after the first standard.
    driver.handlers.push_back([](QDialog *d) {
        // The progress dialog is the timer's context object, so the call is dropped should the
        // dialog be gone before the 100 ms are over.
        if (auto *p = qobject_cast<QProgressDialog *>(d)) QTimer::singleShot(100, p, &QProgressDialog::cancel);
    });
    driver.files = {q(path)};
    const size_t from = mark();
    click(button("btn_load_from_file"));
    // One standard is two uploads, 1024 and 256 channels. The 14 are the local background,
    // standard 0 and the five rows with a component, each twice.
    EXPECT_EQ(count(8352, from), 2u);
    EXPECT_EQ(seen(driver), QStringList{"Load calibration / Loading was cancelled after 2 of 14 spectra. Uploaded: Calib BG."});
}

// A line lost mid-load: the failed spectrum says so once, and the load ends
// there with how far it came, not with a box for every spectrum left.
TEST_P(Vn16MethodFiles, ALineLostMidLoadEndsIt)
{
    ASSERT_TRUE(open());
    ModalDriver driver;
    openEditor(1);
    const std::string path = dir.file("m.txt");
    driver.files = {q(path)};
    click(button("btn_save_to_file"));
    driver.boxes.clear();
    // The final 2 lets two uploads pass and drops the line at the third, hence three requests
    // below but two spectra reported.
    sim->addFault({orvsim::FaultKind::Drop, 1, 8352, 0, 2});
    // Turns null when the panel is deleted elsewhere. The test waits for that and then releases
    // its own pointer, which would otherwise delete the panel a second time.
    QPointer<DevicePanel> alive(panel.get());
    driver.files = {q(path)};
    const size_t from = mark();
    testsupport::LogCapture log;
    click(button("btn_load_from_file"));
    EXPECT_EQ(count(8352, from), 3u);
    // The box of the lost line goes with the retired panel; its line stays.
    EXPECT_EQ(seen(driver).value(0), "Database error / Could not upload spectrum!\n");
    EXPECT_TRUE(log.lines("DEVICES").contains(
        "The connection to the instrument was lost: 2 of 14 spectra were uploaded."))
        << log.all().toStdString();
    // The shell deletes the panel of a lost line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
    (void)panel.release();
}

// A line lost at a step of a transfer (the method written, the first spectrum
// read) stops it there with one line; the step's own failure box, which would
// blame the instrument, is not shown, and nothing of the next step is asked.
TEST_P(Vn16MethodFiles, ALineLostAtAStepStopsTheTransferThere)
{
    // One transfer, the request at which its line is dropped, the log line expected, and a request
    // that must not follow.
    struct Step {
        const char *button;
        int dropCode;
        const char *told;
        int laterCode; // the next step's request, never sent
    };
    const Step steps[] = {
        {"btn_save_to_file", 8353, "The connection to the instrument was lost: 0 of 14 spectra were read.", 8349},
        {"btn_load_from_file", 8349, "Load calibration stopped: the connection to the instrument was lost.", 8352},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.button);
        ASSERT_TRUE(open());
        ModalDriver driver;
        openEditor(1);
        const std::string path = dir.file("m.txt");
        // Loading needs a file, so one is saved first, before the drop is set up; otherwise that
        // save could use it up.
        if (std::string(step.button) == "btn_load_from_file") {
            driver.files = {q(path)};
            click(button("btn_save_to_file"));
            ASSERT_TRUE(QFileInfo::exists(q(path)));
        }
        // For the load this is the saved file; for the save it is what readFile gives before there
        // is a file. Either must be the same after the drop.
        const std::string kept = testsupport::readFile(path);
        driver.boxes.clear();
        sim->addFault({orvsim::FaultKind::Drop, 1, step.dropCode, 0});
        QPointer<DevicePanel> alive(panel.get());
        driver.files = {q(path)};
        const size_t from = mark();
        testsupport::LogCapture log;
        click(button(step.button));
        EXPECT_EQ(count(step.laterCode, from), 0u);
        EXPECT_TRUE(log.lines("DEVICES").contains(step.told)) << log.all().toStdString();
        for (const QString &b : seen(driver)) {
            EXPECT_FALSE(b.startsWith("Database error")) << b.toStdString();
        }
        EXPECT_EQ(testsupport::readFile(path), kept) << "the method file changed";
        // The panel has to be gone before the next round calls open(), and its pointer let go, or
        // it would be deleted twice.
        ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
        (void)panel.release();
        sim.reset();
    }
}

// Runs each TEST_P above once for each entry of kModels, with modelName supplying the suffix of
// the test's name.
INSTANTIATE_TEST_SUITE_P(Models, Vn16MethodFiles, kModels, modelName);

} // namespace
