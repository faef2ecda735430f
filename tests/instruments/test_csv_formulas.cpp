// Instrument texts in every family's CSV exports are never taken for formulas: a
// text that begins with =, +, -, @, TAB or CR gets a leading ', a number (negative
// ones too) is written as it is.
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/texts.h"
#include "instruments/hz8/hz8_records.h"
#include "instruments/pl2/pl2_records.h"
#include "instruments/vn16/vn16_records.h"
#include "instruments/vn19bg/vn19bg_records.h"
#include "instruments/vn20a/vn20a_records.h"
#include "protocols/hh_protocol.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using exports::CsvLine;

namespace {

// Feeds texts that a spreadsheet would take for formulas through the CSV writers and checks that
// each comes out with a leading quote mark. The first test fixes the rule on CsvLine itself; the
// second runs one set of checks over many record writers. Each FamilyCase hides its record behind
// a function from text to CSV output: it takes a zeroed record, puts the text into the fields
// under test and calls the writer. A new export is covered by adding a case, without touching the
// checks.
template <class T>
std::unique_ptr<T> zeroed()
{
    auto r = std::make_unique<T>();
    std::memset(static_cast<void *>(r.get()), 0, sizeof(T));
    return r;
}

// Takes the field as an array reference, so its size N is deduced and the length passed on always
// matches the field. A plain pointer would not compile.
template <size_t N>
void put(char (&field)[N], const QString &text)
{
    hh::putText(field, int(N), text);
}

TEST(CsvFormulas, TextFieldsAreGuardedNumbersAreNot)
{
    CsvLine line(QStringLiteral(";"));
    // operator<< writes its text as it is, even "-5" and "+3", so it is meant for numbers. Text
    // that comes from an instrument has to go through text().
    line << QStringLiteral("-5") << QString::number(-5.25) << QStringLiteral("+3");
    // The same "-5" gets its guard here. An empty text stays an empty column, and a text that
    // already begins with ' does not get a second one.
    line.text(QStringLiteral("-5")).text(QStringLiteral("plain")).text(QString()).text(QStringLiteral("'=kept"));
    EXPECT_EQ(line.joined(), "-5;-5.25;+3;'-5;plain;;'=kept");
    for (const char *start : {"=", "+", "-", "@", "\t", "\r"}) {
        const QString text = QString::fromLatin1(start) + QStringLiteral("HYPERLINK(\"x\")");
        EXPECT_EQ(CsvLine::guarded(text), QLatin1Char('\'') + text) << start;
    }
    // A guarded text that needs quoting is quoted after its guard.
    EXPECT_EQ((CsvLine(QStringLiteral(";")).text(QStringLiteral("\rx;y"))).joined(), "\"'\rx;y\"");
    // Just the first character decides: behind a space the = is left alone.
    EXPECT_EQ(CsvLine::guarded(QStringLiteral(" =1+1")), " =1+1");
}

// `write` may place the text in several fields at once; the checks then cover all of them.
struct FamilyCase {
    const char *name;
    // The CSV text a family writes with `text` as the instrument's text.
    std::function<QString(const QString &text)> write;
};

class CsvFormulaFamilies : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(CsvFormulaFamilies, InstrumentTextsAreNeverFormulas)
{
    const FamilyCase &c = GetParam();
    for (const char *start : {"=", "+", "-", "@", "\t"}) {
        // Short enough for the narrowest field (a component's name, 8 bytes).
        const QString text = QString::fromLatin1(start) + QStringLiteral("1+2");
        const QString out = c.write(text);
        SCOPED_TRACE(start);
        // Shows that the guarded form is present at least once. That alone would not notice a
        // second field without a guard, so the next checks look for the bare text.
        EXPECT_TRUE(out.contains(QLatin1Char('\'') + text)) << out.toStdString();
        // The three places where a field can begin within the output: after a separator, after a
        // line break, and after the opening quote of a quoted field.
        for (const QString &before : {QStringLiteral(";"), QStringLiteral("\n"), QStringLiteral(";\"")})
            EXPECT_FALSE(out.contains(before + text)) << out.toStdString();
        // The very first field has nothing in front of it, so the loop above cannot see it.
        EXPECT_FALSE(out.startsWith(text)) << out.toStdString();
    }
    // An ordinary text stays as it was.
    EXPECT_TRUE(c.write(QStringLiteral("Cs-137")).contains(QStringLiteral("Cs-137")));
}

// Both constants have static storage, so the lambdas below can use them without capturing them,
// and they are ready when a case runs.
const QString kDate = QStringLiteral("MM/dd/yyyy");
const QString kSemicolon = QStringLiteral(";");

INSTANTIATE_TEST_SUITE_P(
    Exports, CsvFormulaFamilies,
    ::testing::Values(
        // HZ-8 and VN-8 Mk2 logs.csv and calib.csv
        FamilyCase{"Hz8Log",
                   [](const QString &t) { return hz8records::logCsvLine(7, 1700000000, t, kSemicolon, kDate); }},
        // PL-2 logs.dat and calib.dat
        FamilyCase{"Pl2Log", [](const QString &t) { return pl2records::logLine(7, 1700000000, t); }},
        FamilyCase{"Vn19bgLog",
                   [](const QString &t) {
                       // Zeroed, so that the fields a case does not set are empty texts and zeros
                       // instead of leftover memory. The other record cases rely on the same.
                       auto e = zeroed<P25_log_entry>();
                       put(e->text, t);
                       return vn19bgrecords::logLine(7, *e, kSemicolon, kDate);
                   }},
        FamilyCase{"Vn16Log",
                   [](const QString &t) {
                       auto e = zeroed<P15_system_log_entry>();
                       put(e->text, t);
                       return vn16records::logLine(7, *e);
                   }},
        FamilyCase{"Vn16Calib",
                   [](const QString &t) {
                       auto e = zeroed<P15_calibration_log_entry>();
                       put(e->text, t);
                       return vn16records::calibLine(7, *e);
                   }},
        FamilyCase{"Vn20aLog",
                   [](const QString &t) {
                       auto e = zeroed<P14_log_entry>();
                       put(e->text, t);
                       return vn20arecords::logLine(7, *e);
                   }},
        FamilyCase{"Vn20aPalletLocation",
                   [](const QString &t) {
                       auto p = zeroed<P14_pallet_entry>();
                       put(p->location, t);
                       // The location and the name are tested in separate cases, with a harmless
                       // letter in the other field, so a failure tells which of the two lost its
                       // guard.
                       put(p->name, QStringLiteral("B"));
                       return vn20arecords::palletLine(7, *p);
                   }},
        FamilyCase{"Vn20aPalletName",
                   [](const QString &t) {
                       auto p = zeroed<P14_pallet_entry>();
                       put(p->location, QStringLiteral("A"));
                       put(p->name, t);
                       return vn20arecords::palletLine(7, *p);
                   }},
        FamilyCase{"Vn20aHole",
                   [](const QString &t) {
                       auto h = zeroed<P14_hole_entry>();
                       // Both texts of the row are the tested one, so either of them left bare
                       // fails the case.
                       return vn20arecords::holeLine(7, *h, t, t);
                   }},
        FamilyCase{"Vn20aAssay",
                   [](const QString &t) {
                       auto a = zeroed<P14_assay_entry>();
                       // The ="1-1" argument begins with = as well, but the checks search for the
                       // tested text only, so it does not affect the result.
                       return vn20arecords::mainRow(7, *a, t, t, QStringLiteral("=\"1-1\""), 0.0f);
                   }},
        FamilyCase{"Hz8CoreHead",
                   [](const QString &t) {
                       auto c = zeroed<P12_core_info_entry>();
                       // All five head fields carry the text; a single one written without its
                       // guard is enough to fail.
                       put(c->company, t);
                       put(c->well, t);
                       put(c->core, t);
                       put(c->date, t);
                       put(c->engineer, t);
                       return hz8records::coreCsvHead(*c, 3, kSemicolon);
                   }},
        FamilyCase{"Hz8OnflyAssay",
                   [](const QString &t) {
                       auto a = zeroed<P12_onfly_assays>();
                       a->entries[0].count = 1;
                       put(a->entries[0].method_name, t);
                       // The method's name and the component's name are both tested, while the
                       // unit is a plain "%" that needs no guard.
                       put(a->entries[0].components[0].name, t);
                       put(a->entries[0].components[0].unit, QStringLiteral("%"));
                       return hz8records::onflyFile(*a, 1, kSemicolon);
                   }},
        // Every handheld family's assay.csv: the method's and the components' names.
        FamilyCase{"AssayMethod",
                   [](const QString &t) {
                       // The component list is empty, so the method's name is the one tested text
                       // in the line.
                       return storeddata::assayCsvLine(7, storeddata::RecordHead(), QDateTime::fromSecsSinceEpoch(0), t,
                                                       {}, kSemicolon, kDate);
                   }},
        FamilyCase{"AssayComponent",
                   [](const QString &t) {
                       P12_assay_component c;
                       // A plain local is not cleared by itself, and the line is built from its
                       // fields, so it is zeroed before they are filled.
                       std::memset(&c, 0, sizeof c);
                       put(c.name, t);
                       put(c.unit, QStringLiteral("%"));
                       c.value = -5.0f;
                       // Here the method is a harmless "M", which leaves the component's name as
                       // the only text under test.
                       return storeddata::assayCsvLine(7, storeddata::RecordHead(), QDateTime::fromSecsSinceEpoch(0),
                                                       QStringLiteral("M"), {c}, kSemicolon, kDate);
                   }}),
    [](const ::testing::TestParamInfo<FamilyCase> &i) { return std::string(i.param.name); });

} // namespace
