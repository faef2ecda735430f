/*
 * Checks how parameter maps travel to and from text files, the slave report and QSettings. Two
 * helpers carry most of the text cases through an in-memory QBuffer: one turns text into a map,
 * the other a map into text, and the round trips chain them. Cases that need real files make a
 * temporary folder of their own, and the report layout is compared with a golden file. The
 * settings case starts from cleared settings, because those outlive a single serializer object.
 */
#include "deviceui/params_serializer.h"
#include "deviceui/simple_params_serializer.h"
#include "deviceui/slave_params_serializer.h"
#include "tests/deviceui/qt_print.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using testsupport::TempDir;

namespace {

QString q(const std::string &s) { return QString::fromStdString(s); }

// The data has to be set before the buffer is opened, as QBuffer refuses setData() while open.
// Text mode turns "\r\n" into "\n" on the way in. The map is returned by value, so it stays usable
// after the local serializer is gone.
QHash<QString, QString> parse(const QByteArray &text)
{
    QBuffer b;
    b.setData(text);
    b.open(QIODevice::ReadOnly | QIODevice::Text);
    SimpleParamsSerializer s;
    s.read(b);
    return s.values();
}

// Entries are stored in QHash order, which is arbitrary. Expected texts with a fixed order
// therefore also prove that the writer sorts the keys itself.
QByteArray written(const QHash<QString, QString> &values)
{
    SimpleParamsSerializer s;
    for (auto it = values.begin(); it != values.end(); ++it) s.store(it.key(), it.value());
    QBuffer b;
    b.open(QIODevice::WriteOnly | QIODevice::Text);
    s.write(b);
    return b.data();
}

TEST(KeyPath, SkipsEmptyElements)
{
    EXPECT_EQ(paramsKeyPath({"SlaveParams", "", "defaults"}, "Flags"), "SlaveParams.defaults.Flags");
    EXPECT_EQ(paramsKeyPath({"SlaveParams", QString(), "defaults"}, "Flags"), "SlaveParams.defaults.Flags");
    EXPECT_EQ(paramsKeyPath({}, "Flags"), "Flags");
    // Dropping empty elements applies to the path alone: an empty key still gets its dot, so
    // "Params" and "" give "Params.".
    EXPECT_EQ(paramsKeyPath({"Params"}, ""), "Params.");
}

TEST(MapSerializer, StoreAndLoad)
{
    SimpleParamsSerializer s;
    s.store("Params.a", "1");
    // The path form and the dotted form name the same entry, so this replaces "1" instead of
    // adding a second one.
    s.store({"Params"}, "a", "2");
    EXPECT_EQ(s.load("Params.a", "d"), "2");
    // A stored empty string is a value of its own. The default is for keys that are absent, not
    // for empty ones.
    s.store("Params.empty", "");
    EXPECT_EQ(s.load("Params.empty", "d"), "");
    EXPECT_EQ(s.load("Params.none", "d"), "d");
    EXPECT_EQ(s.load({"Params"}, "none", "d"), "d");
    EXPECT_EQ(s.values().size(), 2); // a load adds nothing

    // An empty path means there is no file to read: the result is an empty map and no error,
    // unlike a path that cannot be opened.
    auto empty = SimpleParamsSerializer::createSerializer(QString());
    EXPECT_EQ(empty->load("anything", "dflt"), "dflt");
    EXPECT_TRUE(empty->errorString().isEmpty());
}

// One input line with the single entry it must give. When key is null, value is not looked at.
struct LineCase {
    const char *line;
    const char *key;   // null: the line is skipped
    const char *value;
};

TEST(ParamTextReading, LineTable)
{
    // A key without a "Params" part gets "Params." in front, so the bare "Flags" is a different
    // key from the slave one and keeps "0x1F". Known keys are matched without regard to case and
    // converted: 0x1f becomes 31, and the two Cs137 values are divided by 100, so 750 gives 7.5
    // and "66,2" gives 0.662. 0x100000000 needs 33 bits and stays text. The first "=" splits the
    // line; numbers are trimmed, while plain text keeps its trailing spaces and the passphrase its
    // leading ones too.
    const LineCase cases[] = {
        {"Flags = 0x1F", "Params.Flags", "0x1F"},
        {"SlaveParams.defaults.Flags = 0x1f", "SlaveParams.defaults.Flags", "31"},
        {"SlaveParams.defaults.Flags = 0X1F", "SlaveParams.defaults.Flags", "31"},
        {"SlaveParams.defaults.Flags = 1F", "SlaveParams.defaults.Flags", "1F"},
        {"slaveparams.DEFAULTS.flags = 0x1f", "slaveparams.DEFAULTS.flags", "31"},
        {"SlaveParams.defaults.fwhmCs137 = 750", "SlaveParams.defaults.fwhmCs137", "7.5"},
        {"SlaveParams.actual.ppCs137 = 53", "SlaveParams.actual.ppCs137", "0.53"},
        {"SlaveParams.actual.ppCs137 = 66,2", "SlaveParams.actual.ppCs137", "0.662"},
        // Values that are no number stay as they are (the tree then reports them).
        {"SlaveParams.actual.ppCs137 = abc", "SlaveParams.actual.ppCs137", "abc"},
        {"SlaveParams.defaults.Flags = 0xZZ", "SlaveParams.defaults.Flags", "0xZZ"},
        {"SlaveParams.defaults.Flags = 0x100000000", "SlaveParams.defaults.Flags", "0x100000000"},
        {"Params.show_dose = 0x1", "Params.show_dose", "1"},
        // Editors holding hexadecimal digits get their own digits back.
        {"Params.error_mask = 0x0000001f", "Params.error_mask", "0000001f"},
        {"Params.error_mask = 0X8000FF01", "Params.error_mask", "8000FF01"},
        {"Params.error_mask = 1F", "Params.error_mask", "1F"},
        {"Params.bt_gps_uuid = 0x1a2b", "Params.bt_gps_uuid", "1a2b"},
        {"Params.bt_hf_uuid = 0xbeef", "Params.bt_hf_uuid", "beef"},
        {"no equals sign", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"=5", "Params.", "5"},
        {"gain = 1,5", "Params.gain", "1.5"},
        {"Params.ip = 192.168.1.10", "Params.ip", "192.168.1.10"},
        {"Params.num =   42   ", "Params.num", "42"},
        {"  Params.spaced   key  = 3", "Params.spaced key", "3"},
        {"Params.name = two  spaces ", "Params.name", "two  spaces "},
        {"Params.name = a = b", "Params.name", "a = b"},
        {"Params.name=tight", "Params.name", "tight"},
        {"Params.empty =", "Params.empty", ""},
        {"Params.manual_mode_passphrase =  open sesame ", "Params.manual_mode_passphrase", " open sesame "},
        {"Params.manual_mode_passphrase = a=b", "Params.manual_mode_passphrase", "a=b"},
        {"Params.windows = 7\r", "Params.windows", "7"},
    };
    for (const LineCase &c : cases) {
        const auto values = parse(QByteArray(c.line) + "\n");
        if (!c.key) {
            EXPECT_TRUE(values.isEmpty()) << c.line;
            continue;
        }
        // Has to be an ASSERT: with an empty map, the begin() calls below would dereference the
        // end iterator.
        ASSERT_EQ(values.size(), 1) << c.line;
        EXPECT_EQ(values.begin().key(), QString::fromUtf8(c.key)) << c.line;
        EXPECT_EQ(values.begin().value(), QString::fromUtf8(c.value)) << c.line;
    }
}

// A row whose own key has no "Params" in it (a top-level row of a page) gets back
// what it saved, though the file gives it back as "Params." and the key; a key a
// file never holds stays out of it under either name.
TEST(ParamTextReading, ABareKeyComesBackAndNeverWrittenKeysStayOut)
{
    const QByteArray text = written({{"max_cps", "1234"},
                                     {"Params.timezone", "1"},
                                     {"serial_no", "ABCDE"},
                                     {"Serial number", "0001"},
                                     {"Params.serial_no", "ABCDE"}});
    // Upper case sorts before lower case, so "Params.timezone" comes ahead of the bare "max_cps",
    // which is written without a prefix.
    EXPECT_EQ(text, "Params.timezone = 1\nmax_cps = 1234\n");
    QBuffer b;
    b.setData(text);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly | QIODevice::Text));
    SimpleParamsSerializer s;
    s.read(b);
    // Reading stored this row as "Params.max_cps", so a bare key must also be found under its
    // prefixed name. The null path element on the next line is skipped and leads to the same
    // lookup.
    EXPECT_EQ(s.load("max_cps", "none"), "1234");
    EXPECT_EQ(s.load(QStringList{QString()}, "max_cps", "none"), "1234");
    EXPECT_EQ(s.load("Params.max_cps", "none"), "1234");
    EXPECT_EQ(s.load("Params.timezone", "none"), "1");
    EXPECT_EQ(s.load("serial_no", "none"), "none");
    // Read back, the file writes itself again as it was read.
    EXPECT_EQ(written(s.values()), "Params.max_cps = 1234\nParams.timezone = 1\n");
}

TEST(ParamTextReading, LastLineOfAKeyWins)
{
    const auto values = parse("Params.a = 1\nParams.b = 2\nParams.a = 3\n");
    EXPECT_EQ(values.value("Params.a"), "3");
    EXPECT_EQ(values.value("Params.b"), "2");
}

TEST(ParamTextReading, UnreadableFileIsEmptyAndSaysWhy)
{
    TempDir dir;
    SimpleParamsSerializer s(q(dir.file("missing.txt")));
    // A failed read in the constructor leaves a working, empty serializer: the reason is in
    // errorString() and each load below falls back to its default.
    EXPECT_TRUE(s.values().isEmpty());
    EXPECT_FALSE(s.errorString().isEmpty());
    EXPECT_EQ(s.load("Params.a", "keep"), "keep");
}

TEST(ParamTextWriting, KnownKeysAndOrder)
{
    // Writing reverses the conversions made on reading: 31 becomes 0x1f, 7.5 becomes 750 and 0.53
    // becomes 53, while the mask and uuid digits just get "0x" in front. "abc" is no number and
    // goes out unchanged. Serial numbers, model rows, empty names, the passphrase and the password
    // are left out, but "password_protection" must stay although its name contains "password". The
    // line break in the note becomes a space, since a second line would be read as an entry of its
    // own.
    const QByteArray text = written({
        {"SlaveParams.defaults.fwhmCs137", "7.5"},
        {"SlaveParams.defaults.ppCs137", "0.53"},
        {"SlaveParams.defaults.Flags", "31"},
        {"Params.show_dose", "1"},
        {"Params.dose_filter_len", "abc"},
        {"Params.error_mask", "0000001f"},
        {"Params.bt_gps_uuid", "1a2b"},
        {"Params.alpha", "a"},
        {"Params.Zoom", "z"},
        {"Params.serial_no", "C123"},
        {"Maltrove serial number", "1234"},
        {"Params.model.VN-8.has_gm", "1"},
        {"Params.model.VN-7", "1"},
        {"Params.", "5"},
        {"", "x"},
        {"Params.manual_mode_passphrase", "open sesame"},
        {"SlaveParams.actual.Password", "ab12"},
        {"Params.password_protection", "1"},
        {"Params.note", "line one\nline two"},
    });
    EXPECT_EQ(text.toStdString(),
              "Params.Zoom = z\n"
              "Params.alpha = a\n"
              "Params.bt_gps_uuid = 0x1a2b\n"
              "Params.dose_filter_len = abc\n"
              "Params.error_mask = 0x0000001f\n"
              "Params.note = line one line two\n"
              "Params.password_protection = 1\n"
              "Params.show_dose = 0x1\n"
              "SlaveParams.defaults.Flags = 0x1f\n"
              "SlaveParams.defaults.fwhmCs137 = 750\n"
              "SlaveParams.defaults.ppCs137 = 53\n");
    // Looks for the text itself, so the passphrase may not turn up under some other key either.
    EXPECT_FALSE(text.contains("open sesame"));
}

TEST(ParamTextWriting, ReadBackGivesTheMapLessNeverWrittenKeys)
{
    // The decimals test the scaling by 100 in both directions: 6.62 is written as 662 and must
    // come back as 6.62, without stray digits from floating point. 655.35 does the same through
    // 65535.
    const QHash<QString, QString> map = {
        {"Params.audio_vol", "3"},       {"Params.gain", "1.25"},
        {"Params.name", "a  b = c "},   {"Params.ip", "192.168.1.10"},
        {"Params.error_mask", "8000ff01"}, {"Params.bt_hf_uuid", "00ff"},
        {"Params.dpdata1", "1000"},      {"SlaveParams.actual.chsumLUT", "65535"},
        {"SlaveParams.actual.fwhmCs137", "655.35"}, {"SlaveParams.actual.ppCs137", "6.62"},
        {"Params.empty", ""},            {"Params.serial_no", "C1"},
    };
    QHash<QString, QString> want = map;
    want.remove("Params.serial_no");
    const QByteArray first = written(map);
    EXPECT_EQ(parse(first), want);
    EXPECT_EQ(written(parse(first)), first); // and again, byte for byte
}

TEST(ParamTextWriting, SaveAllWritesWholeFilesOrNothing)
{
    TempDir dir;
    SimpleParamsSerializer empty;
    // Saving an empty map succeeds and leaves a file of zero bytes, so "nothing to write" differs
    // from "could not write".
    ASSERT_TRUE(empty.saveAll(q(dir.file("empty.txt"))));
    EXPECT_TRUE(QFile::exists(q(dir.file("empty.txt"))));
    EXPECT_EQ(testsupport::readFile(dir.file("empty.txt")), "");

    SimpleParamsSerializer s;
    s.store("Params.a", "1");
    // Missing folders are not created: the save fails, gives a reason and leaves no file behind.
    EXPECT_FALSE(s.saveAll(q(dir.file("no/such/folder/p.txt"))));
    EXPECT_FALSE(s.errorString().isEmpty());
    EXPECT_FALSE(QFile::exists(q(dir.file("no/such/folder/p.txt"))));

    const QString path = q(dir.file("p.txt"));
    ASSERT_TRUE(s.saveAll(path));
    EXPECT_EQ(testsupport::readFile(dir.file("p.txt")), "Params.a = 1\n");
    EXPECT_EQ(SimpleParamsSerializer(path).values(), s.values());
}

TEST(SlaveReport, FixedBoardMatchesGolden)
{
    TempDir dir;
    auto s = SlaveParamsSerializer::createSerializer(QString());
    const std::pair<const char *, const char *> board[] = {
        {"Flags", "31"},        {"Oscillator", "200"},     {"LLDiscr", "1000"},  {"PotHV", "3000"},
        {"OffsetADC0", "12"},   {"GainADC0", "2048"},      {"nch", "1024"},      {"ppCs137", "0.53"},
        {"fwhmCs137", "7.5"},   {"calOffsetADC0", "7"},    {"calGainADC0", "2100"},
        {"OffsetADC1", "3"},    {"NeutronLLdiscr", "40"},
    };
    // The empty middle element is skipped, so these rows land under "SlaveParams.defaults.", the
    // prefix the report is built from.
    for (auto [key, value] : board) s->store({"SlaveParams", "", "defaults"}, key, value);
    // This and the next entry are decoys. The following test shows that such keys alone add
    // nothing to a report.
    s->store({"SlaveParams", "actual"}, "Flags", "99");
    s->store("Params.show_dose", "1");
    ASSERT_TRUE(s->saveAll(q(dir.file("board.asc"))));
    // The whole text is compared, so any change to the report's layout, spacing or order needs the
    // golden file changed with it.
    EXPECT_EQ(testsupport::readFile(dir.file("board.asc")),
              testsupport::readFile(testDataFile("slave_report_golden.txt")));
}

TEST(SlaveReport, OtherKeysGiveAnEmptyReport)
{
    TempDir dir;
    SlaveParamsSerializer s;
    s.store("SlaveParams.actual.Flags", "31");
    s.store("Params.show_dose", "1");
    ASSERT_TRUE(s.saveAll(q(dir.file("r.asc"))));
    EXPECT_EQ(testsupport::readFile(dir.file("r.asc")), "");
    // The failure is reported even though there is nothing to write.
    EXPECT_FALSE(s.saveAll(q(dir.file("missing/r.asc"))));
}

TEST(SlaveReport, ReaderTakesPlainPairs)
{
    QBuffer b;
    // This reader adds no prefix and converts nothing: "nch" stays bare and "0x1f" stays
    // hexadecimal. "a=b=c" is dropped for its second "=", whereas SimpleParamsSerializer splits at
    // the first one and keeps the rest as the value.
    b.setData("SlaveParams.defaults.Flags = 0x1f\nnch=  1024 \na=b=c\nnothing\n");
    b.open(QIODevice::ReadOnly | QIODevice::Text);
    SlaveParamsSerializer s;
    s.read(b);
    EXPECT_EQ(s.values().size(), 2);
    EXPECT_EQ(s.values().value("SlaveParams.defaults.Flags"), "0x1f");
    EXPECT_EQ(s.values().value("nch"), "1024");
}

class SettingsSerializer : public ::testing::Test {
protected:
    // QSettings keeps its values between objects and program runs, so leftovers from an earlier
    // test could make a load succeed by accident.
    void SetUp() override { testsupport::clearSettings(); }
};

TEST_F(SettingsSerializer, NestedGroupsPersist)
{
    {
        // The inner block ends this serializer before the raw settings are read, so the checks
        // below see what it left behind and not its own state.
        SettingsParamsSerializer s("BW-21");
        s.store("gain", "3");
        s.store({"Slave", "", "defaults"}, "Flags", "31");
        // Settings have no file of their own here: the path is ignored, the call succeeds, and no
        // such file may appear.
        EXPECT_TRUE(s.saveAll("/no/such/file.txt"));
    }
    EXPECT_FALSE(QFile::exists("/no/such/file.txt"));
    QSettings raw;
    EXPECT_EQ(raw.value("BW-21/gain").toString(), "3");
    EXPECT_EQ(raw.value("BW-21/Slave/defaults/Flags").toString(), "31");
    EXPECT_TRUE(raw.group().isEmpty());

    SettingsParamsSerializer again("BW-21");
    EXPECT_EQ(again.load("gain", "d"), "3");
    EXPECT_EQ(again.load({"Slave", "defaults"}, "Flags", "d"), "31");
    // A lookup stays in the group it names. "Flags" lies one level deeper, in "defaults", so the
    // default comes back.
    EXPECT_EQ(again.load({"Slave"}, "Flags", "d"), "d");
    EXPECT_EQ(again.load("absent", "d"), "d");
}

} // namespace
