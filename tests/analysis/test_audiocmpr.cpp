/*
 * Tests audio_decompress and audio_pcm16 on voice notes made at run time. The fixture synthesises
 * a signal with sox and encodes it with oggenc; the tests decode the note, or a damaged copy of
 * it, and check the return code, the WAV bytes, the log and whether an output file remains. Log
 * text arrives through capture in the global g_lines, which logged searches, so tests empty it
 * between steps whose messages must not mix. The sox and vorbis command line tools have to be
 * installed.
 */
#include "analysis/audiocmpr.h"
#include "link/log.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines;

// Stores each line as "MODULE: text" with the text unchanged, so a search can include the module
// name, and a message's own line end is part of what is compared.
int capture(const char *module, int, const char *text)
{
    g_lines.push_back(std::string(module) + ": " + text);
    return 1;
}

bool logged(const std::string &needle)
{
    for (const auto &l : g_lines)
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

// Keeps blanks and shell characters in a path literal. The string must not contain a single quote
// itself, because nothing is escaped.
std::string quote(const std::string &s)
{
    return "'" + s + "'";
}

// Gives the shell's exit status, 0 when the command succeeded. The tools' own output is dropped,
// so only the status tells the caller what happened.
int sh(const std::string &cmd)
{
    return std::system((cmd + " >/dev/null 2>&1").c_str());
}

std::string shOut(const std::string &cmd)
{
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    // The line end that a tool prints is cut off, so the result compares directly with a text such
    // as "22050".
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// Each byte passes through uint8_t because char may be signed, and a byte of 0x80 or more would
// then set all the higher bits. The bytes 22 56 00 00 (hex) give 0x5622 = 22050. The caller makes
// sure that at + 3 lies inside the string.
uint32_t le32(const std::string &b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t le16(const std::string &b, size_t at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

std::vector<int16_t> samples(const std::string &wav)
{
    std::vector<int16_t> s;
    // Skips the 44-byte WAV header, so this works only on files written with one. The condition on
    // i + 1 leaves out a single odd byte at the end.
    for (size_t i = 44; i + 1 < wav.size(); i += 2) s.push_back(int16_t(le16(wav, i)));
    return s;
}

class AudioDecompress : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_reset_for_tests();
        g_lines.clear();
        log_redirect(capture);
    }
    void TearDown() override { log_reset_for_tests(); }

    // A voice note made the way the tools make them: a tone from sox, encoded by oggenc.
    std::string note(const std::string &name, const std::string &synth, int rate, int channels, double seconds)
    {
        static int serial = 1000;
        const std::string wav = dir.file(name + ".src.wav");
        const std::string ogg = dir.file(name + ".ogg");
        // With -R sox repeats the same pseudo-random sequence, so noise notes do not change
        // between runs. The checks are EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_EQ(sh("sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " +
                     quote(wav) + " synth " + std::to_string(seconds) + " " + synth),
                  0);
        // Every note gets its own serial number, from 1001 up. Ogg tells logical streams apart by
        // this number, which matters when two notes are joined in one file.
        EXPECT_EQ(sh("oggenc -Q -q 4 -s " + std::to_string(++serial) + " -o " + quote(ogg) + " " + quote(wav)), 0);
        return ogg;
    }

    testsupport::TempDir dir;
};

TEST_F(AudioDecompress, MonoNoteMatchesTheReferenceDecoder)
{
    const std::string ogg = note("mono", "sine 440 vol 0.5", 22050, 1, 1.0);
    const std::string out = dir.file("mono.wav");
    ASSERT_EQ(audio_decompress(ogg.c_str(), out.c_str(), 1), 0);
    const std::string wav = testsupport::readFile(out);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // A RIFF size counts what follows the first 8 bytes; the data size further down counts what
    // follows the 44-byte header.
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1);
    EXPECT_EQ(le16(wav, 22), 1);
    EXPECT_EQ(le32(wav, 24), 22050u);
    // Bytes per second: 22050 frames of one 2-byte sample. The next field is the size of one
    // frame, 2 bytes.
    EXPECT_EQ(le32(wav, 28), 44100u);
    EXPECT_EQ(le16(wav, 32), 2);
    EXPECT_EQ(le16(wav, 34), 16);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), wav.size() - 44);

    // The reference decoder of the encoding tools gives the same samples, to
    // rounding (it scales by 32768, this decoder by 32767).
    const std::string ref = dir.file("ref.wav");
    ASSERT_EQ(sh("oggdec -Q -b 16 -o " + quote(ref) + " " + quote(ogg)), 0);
    const std::vector<int16_t> mine = samples(wav);
    const std::vector<int16_t> theirs = samples(testsupport::readFile(ref));
    ASSERT_EQ(mine.size(), theirs.size());
    EXPECT_EQ(mine.size(), 22050u);
    int worst = 0;
    for (size_t i = 0; i < mine.size(); ++i) worst = std::max(worst, std::abs(mine[i] - theirs[i]));
    // At half of full scale the two factors give 16384 and 16383.5, so the scales differ by half a
    // step there; the limit of 2 leaves room for rounding on both sides.
    EXPECT_LE(worst, 2);

    EXPECT_EQ(shOut("soxi -r " + quote(out)), "22050");
    EXPECT_EQ(shOut("soxi -c " + quote(out)), "1");
    EXPECT_EQ(shOut("soxi -s " + quote(out)), "22050");
    EXPECT_FALSE(logged("Clipping"));
}

TEST_F(AudioDecompress, HeaderStatesTheStreamsOwnChannelsAndRate)
{
    const std::string ogg = note("stereo", "sine 300 vol 0.4", 44100, 2, 0.5);
    const std::string out = dir.file("stereo.wav");
    ASSERT_EQ(audio_decompress(ogg.c_str(), out.c_str(), 1), 0);
    const std::string wav = testsupport::readFile(out);
    EXPECT_EQ(le16(wav, 22), 2);
    EXPECT_EQ(le32(wav, 24), 44100u);
    // Two channels of 2 bytes make 4 bytes per frame. Half a second at 44100 Hz is 22050 frames,
    // hence 88200 bytes of data below.
    EXPECT_EQ(le32(wav, 28), 44100u * 4);
    EXPECT_EQ(le16(wav, 32), 4);
    EXPECT_EQ(le32(wav, 40), 22050u * 4);
    EXPECT_EQ(shOut("soxi -c " + quote(out)), "2");
    EXPECT_EQ(shOut("soxi -r " + quote(out)), "44100");
    EXPECT_EQ(shOut("soxi -s " + quote(out)), "22050");

    // Without the header: the bare samples.
    const std::string raw = dir.file("stereo.raw");
    ASSERT_EQ(audio_decompress(ogg.c_str(), raw.c_str(), 0), 0);
    EXPECT_EQ(testsupport::readFile(raw), wav.substr(44));
}

TEST_F(AudioDecompress, OnlyTheFirstLogicalStream)
{
    const std::string a = note("first", "sine 440 vol 0.5", 22050, 1, 0.5);
    // Rate and length differ from the first note, so any of this stream in the output would show.
    // The first note alone is 11025 samples, 22050 bytes.
    const std::string b = note("second", "sine 880 vol 0.5", 8000, 1, 2.0);
    const std::string chained = dir.file("chained.ogg");
    ASSERT_TRUE(testsupport::writeFile(chained, testsupport::readFile(a) + testsupport::readFile(b)));
    const std::string out = dir.file("chained.wav");
    ASSERT_EQ(audio_decompress(chained.c_str(), out.c_str(), 1), 0);
    const std::string wav = testsupport::readFile(out);
    EXPECT_EQ(le32(wav, 24), 22050u);
    EXPECT_EQ(le32(wav, 40), 2u * 11025);
}

TEST_F(AudioDecompress, ClippingIsClampedAndLogged)
{
    int clipped = 0;
    EXPECT_EQ(audio_pcm16(1.5f, &clipped), 32767);
    EXPECT_EQ(clipped, 1);
    clipped = 0;
    EXPECT_EQ(audio_pcm16(-1.5f, &clipped), -32768);
    EXPECT_EQ(clipped, 1);
    clipped = 0;
    // 0.5 * 32767 is 16383.5, which shows that the value is rounded and not cut to 16383. Full
    // scale in either direction is still no clipping, and -1.0 gives -32767 because the factor is
    // the same for both signs.
    EXPECT_EQ(audio_pcm16(0.5f, &clipped), 16384);
    EXPECT_EQ(audio_pcm16(-1.0f, &clipped), -32767);
    EXPECT_EQ(audio_pcm16(1.0f, &clipped), 32767);
    EXPECT_EQ(clipped, 0);

    // A full-scale square wave overshoots after lossy coding.
    const std::string ogg = note("square", "square 440 gain -n", 22050, 1, 0.5);
    const std::string out = dir.file("square.wav");
    ASSERT_EQ(audio_decompress(ogg.c_str(), out.c_str(), 1), 0);
    // The frame number follows this text in the log, so only the part before it is searched.
    EXPECT_TRUE(logged("AUDIOCMPR: Clipping in frame "));
    const std::vector<int16_t> s = samples(testsupport::readFile(out));
    EXPECT_NE(std::find(s.begin(), s.end(), int16_t(32767)), s.end());
    EXPECT_NE(std::find(s.begin(), s.end(), int16_t(-32768)), s.end());
}

TEST_F(AudioDecompress, InputsThatAreNoNotes)
{
    const std::string out = dir.file("out.wav");
    // A null message means that the row checks no log text. The rows keep the two failure codes
    // apart: -2 for the empty file and the 24-byte text, -1 for the longer input without any Ogg
    // page.
    struct Case {
        const char *name;
        std::string bytes;
        int result;
        const char *message;
    } cases[] = {
        {"empty", "", -2, nullptr},
        {"short text", "this is not a voice note", -2, nullptr},
        {"5000 zero bytes", std::string(5000, '\0'), -1, "Input does not appear to be an Ogg bitstream.\n"},
    };
    for (const Case &c : cases) {
        g_lines.clear();
        const std::string in = dir.file("in.bin");
        ASSERT_TRUE(testsupport::writeFile(in, c.bytes));
        EXPECT_EQ(audio_decompress(in.c_str(), out.c_str(), 1), c.result) << c.name;
        if (c.message) {
            EXPECT_TRUE(logged(std::string("ERROR: ") + c.message)) << c.name;
        }
        // All rows share one output path, so a file left by one row would also fail the rows after
        // it.
        EXPECT_FALSE(std::ifstream(out).good()) << c.name << ": no output left behind";
    }
}

TEST_F(AudioDecompress, DamagedNotes)
{
    // Noise compresses poorly, which gives a file large enough to be damaged well behind its
    // headers.
    const std::string good = testsupport::readFile(note("dmg", "pinknoise vol 0.3", 22050, 1, 2.0));
    const std::string out = dir.file("out.wav");
    const std::string in = dir.file("damaged.ogg");

    // Cut inside the headers.
    ASSERT_TRUE(testsupport::writeFile(in, good.substr(0, 200)));
    EXPECT_EQ(audio_decompress(in.c_str(), out.c_str(), 1), -1);
    EXPECT_FALSE(std::ifstream(out).good());

    // Not Vorbis: the first page with its codec signature spoiled.
    std::string notVorbis = good;
    // The first match is in the identification header on the first page. Changing the byte also
    // makes that page's checksum wrong, so the test asks only for a failure and some log line, not
    // for a particular message.
    const size_t sig = notVorbis.find("vorbis");
    ASSERT_NE(sig, std::string::npos);
    notVorbis[sig] = 'X';
    ASSERT_TRUE(testsupport::writeFile(in, notVorbis));
    g_lines.clear();
    EXPECT_EQ(audio_decompress(in.c_str(), out.c_str(), 1), -1);
    EXPECT_FALSE(g_lines.empty());

    // Garbage in the middle of the audio: decoding goes on past it.
    std::string holed = good;
    ASSERT_GT(good.size(), 12000u);
    // Overwrites 300 bytes from three quarters of the file on. With a file of about 12000 bytes
    // that is 9000 to 9299, which leaves intact audio on both sides.
    for (size_t i = good.size() * 3 / 4; i < good.size() * 3 / 4 + 300; ++i) holed[i] = char(i * 31);
    ASSERT_TRUE(testsupport::writeFile(in, holed));
    g_lines.clear();
    ASSERT_EQ(audio_decompress(in.c_str(), out.c_str(), 1), 0);
    EXPECT_TRUE(logged("Corrupt or missing data in bitstream; continuing...\n"));
    const std::string wav = testsupport::readFile(out);
    EXPECT_EQ(le32(wav, 40), wav.size() - 44);
    // The damaged pages are lost, the audio after them is not.
    EXPECT_GT(wav.size(), 44u + 2 * 22050);
    // The whole note is 44100 samples, 88200 bytes. The output must be shorter than that, since
    // audio was lost, but longer than half of it.
    EXPECT_LT(wav.size(), 44u + 2 * 44100);
}

// One page as found in the file. The granule is the stream position at the page's end, counted in
// samples for Vorbis audio.
struct OggPage {
    size_t offset, size;
    uint64_t granule;
    bool eos;
};

// The pages of an Ogg file, walked by their headers.
std::vector<OggPage> oggPages(const std::string &b)
{
    std::vector<OggPage> pages;
    // A page is 27 fixed bytes, the last of them the number of segments, then one length byte per
    // segment, then the body. One segment of 30 bytes makes 27 + 1 + 30 = 58. The walk stops at
    // the first place without a complete page header; a body reaching past the end is not noticed
    // here, so the caller compares the last page's end with the file size.
    for (size_t at = 0; at + 27 <= b.size() && b.compare(at, 4, "OggS") == 0;) {
        const size_t segments = uint8_t(b[at + 26]);
        if (at + 27 + segments > b.size()) break;
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments; ++i) size += uint8_t(b[at + 27 + i]);
        pages.push_back({at, size, uint64_t(le32(b, at + 6)) | uint64_t(le32(b, at + 10)) << 32,
                         (uint8_t(b[at + 5]) & 4) != 0});
        at += size;
    }
    return pages;
}

// A note that ends before its end-of-stream page was cut on its way; what
// arrived is not the note, so nothing is written that could be played as one.
TEST_F(AudioDecompress, CutNotesAreRefused)
{
    const std::string good = testsupport::readFile(note("cut", "pinknoise vol 0.3", 22050, 1, 2.0));
    const std::vector<OggPage> pages = oggPages(good);
    ASSERT_GE(pages.size(), 5u);
    ASSERT_EQ(pages.back().offset + pages.back().size, good.size());
    ASSERT_TRUE(pages.back().eos);
    // Header pages carry granule 0, so the first page with another value starts the audio, and its
    // offset is the end of the headers.
    size_t audio = 0;
    while (audio < pages.size() && pages[audio].granule == 0) ++audio;
    // At least one audio page must come before the end page, otherwise the cuts after the headers
    // and before the end page would be the same.
    ASSERT_LT(audio, pages.size() - 1);

    // Cuts at a page's offset leave only complete pages, so no broken page hints at the loss; what
    // is missing is the page with the end-of-stream flag. The uncut row shows that the same note
    // is otherwise accepted.
    const struct Case {
        const char *what;
        size_t length;
        int result;
    } cases[] = {
        {"after the headers", pages[audio].offset, -1},
        {"mid-stream", good.size() * 6 / 10, -1},
        {"inside the end page", pages.back().offset + pages.back().size / 2, -1},
        {"just before the end page", pages.back().offset, -1},
        {"whole", good.size(), 0},
    };
    const std::string in = dir.file("cut.ogg");
    const std::string out = dir.file("cut.wav");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_lines.clear();
        ASSERT_TRUE(testsupport::writeFile(in, good.substr(0, c.length)));
        EXPECT_EQ(audio_decompress(in.c_str(), out.c_str(), 1), c.result);
        // Compares both ways: the message must be there for each cut and must not appear for the
        // whole note.
        EXPECT_EQ(logged("ERROR: End of input before the end of the voice note\n"), c.result != 0);
        if (c.result != 0) {
            EXPECT_FALSE(std::ifstream(out).good()) << "no output left behind";
            continue;
        }
        const std::string wav = testsupport::readFile(out);
        // Two seconds at 22050 Hz are 44100 samples of 2 bytes.
        EXPECT_EQ(le32(wav, 40), 2u * 44100);
        // Removed so that a cut row placed after this one would still start without an output
        // file.
        std::remove(out.c_str());
    }
}

TEST_F(AudioDecompress, FilesThatCannotBeOpened)
{
    const std::string ogg = note("ok", "sine 440 vol 0.5", 22050, 1, 0.2);
    g_lines.clear();
    EXPECT_EQ(audio_decompress(dir.file("missing.ogg").c_str(), dir.file("x.wav").c_str(), 1), -1);
    EXPECT_TRUE(logged("ERROR: Audio decompressor could not open input file!\n"));
    g_lines.clear();
    // The input is a good note here, so the failure can come only from the output path, whose
    // directory does not exist.
    EXPECT_EQ(audio_decompress(ogg.c_str(), dir.file("no/such/dir/x.wav").c_str(), 1), -1);
    EXPECT_TRUE(logged("ERROR: Audio decompressor could not create output file!\n"));
    EXPECT_EQ(audio_decompress(nullptr, "x", 1), -1);
}

TEST_F(AudioDecompress, WriteFailureIsReported)
{
    const std::string ogg = note("full", "sine 440 vol 0.5", 22050, 1, 0.5);
    // This device can be opened, but every write to it fails as on a full disk. That reaches the
    // write error and not the failure to create the file; systems without the device skip the
    // test.
    if (!std::ofstream("/dev/full").good()) GTEST_SKIP() << "no /dev/full";
    g_lines.clear();
    EXPECT_EQ(audio_decompress(ogg.c_str(), "/dev/full", 1), -1);
    EXPECT_TRUE(logged("Error writing file '/dev/full'!"));
}

} // namespace
