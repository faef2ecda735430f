// What the exports write of a record, over every formatter that turns a value
// into a file's text or name: a position on a whole minute, counts at and above
// 2^31, a position with more decimals than a file keeps, times, numbers that the
// machine's locale must not touch, and file names with every character a memory
// stick's file system refuses. The table runs again under the foreign locale
// (tests/support/foreign_locale.h).
#include "app/string_utils.h"
#include "instruments/common/storeddata/cells.h"
#include "instruments/common/exports/files.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/pl2/pl2_records.h"
#include "instruments/vn16/vn16_records.h"
#include "instruments/vn19bg/vn19bg_records.h"
#include "instruments/vn20a/vn20a_records.h"
#include "instruments/vn8mk2/vn8mk2_records.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using storeddata::StoredDataFrame;

namespace {

const QString kDeg = QString(QChar(0x00B0));
const uint32_t kT0 = 1700000000; // 11/14/2023 22:13:20 UTC

template <class T>
std::unique_ptr<T> zeroed()
{
    auto r = std::make_unique<T>();
    std::memset(r.get(), 0, sizeof(T));
    return r;
}

// A position the records can only hold as floats.
const float kLat = 48.123456789f, kLon = -16.987654321f;
QString six(float v) { return QString::number(double(v), 'f', 6); }

QString pl2Identify()
{
    auto e = zeroed<P11_identify_entry>();
    e->time = kT0;
    e->latitude = kLat;
    e->longitude = kLon;
    e->altitude = 250.5f;
    e->gps_satellites = 7;
    return pl2records::identifyLines(3, *e).section('\n', 0, 0);
}

QString pl2Survey()
{
    auto s = zeroed<P11_survey_entry>();
    s->time = kT0;
    s->count = 2;
    const P11_survey_fix f{9, kLat, kLon, 1234.5f};
    std::memcpy(s->gps + P11_SURVEY_GPS_SLOT, &f, sizeof f);
    return pl2records::surveyLine(4, *s, 1);
}

QString pl2Alarm()
{
    auto a = zeroed<P11_alarm_entry>();
    a->time = kT0;
    a->latitude = kLat;
    a->longitude = kLon;
    a->gps_satellites = 5;
    return pl2records::alarmLines(5, *a).section('\n', 0, 0);
}

QString vn20aHole()
{
    auto h = zeroed<P14_hole_entry>();
    h->time = kT0;
    h->status = 1;
    h->latitude = kLat;
    h->longitude = kLon;
    h->altitude = 251.25f;
    h->satellites = 9;
    return vn20arecords::holeLine(6, *h, "Quarry", "Pallet");
}

QString spcCounts(const exports::SpcStyle &style)
{
    const int32_t counts[4] = {int32_t(0x7FFFFFFF), int32_t(0x80000000u), int32_t(0xFFFFFFFFu), 5};
    exports::SpcSpectrum s;
    s.liveTime = 1;
    s.clockTime = 2;
    s.counts = counts;
    s.channels = 4;
    return exports::spcText(s, style).section('\n', 2, 5);
}

QString rootName(const QString &serial)
{
    StoredDataFrame::ExportPlan plan;
    plan.prefix = QStringLiteral("pl2");
    plan.serialFrom = 0;
    plan.serialCount = -1;
    return StoredDataFrame::rootName(plan, serial);
}

struct Row {
    const char *what;
    std::function<QString()> text;
    QString expected;
};

TEST(ExportTexts, EveryFormatterWritesTheRecordAsItIs)
{
    const Row rows[] = {
        // A position on a whole minute, stored as a float.
        {"DMS cell of 16 16' N", [] { return storeddata::gpsCell(double(16.0f + 16.0f / 60), true, 0); },
         "16" + kDeg + "16'0.00N"},
        {"DMS cell of 10 59' 59.999\" E", [] { return storeddata::gpsCell(10 + 59.0 / 60 + 59.999 / 3600, false, 0); },
         "11" + kDeg + "0'0.00E"},
        {"DMS cell of 179 59' 59.999\" W",
         [] { return storeddata::gpsCell(-(179 + 59.0 / 60 + 59.999 / 3600), false, 0); }, "180" + kDeg + "0'0.00W"},
        // Positions with 6 decimals (about 0.1 m), never fewer.
        {"PL-2 identify.dat", pl2Identify,
         "3 11/14/2023 22:13:20 ident_time:0 flags:0 gm_total:0 neut_total:0 dose:0.00 note_id:0 lat:" + six(kLat) +
             " lon:" + six(kLon) + " alt:250.5m satelittes:7"},
        {"PL-2 survey.dat", pl2Survey,
         "4;11/14/2023 22:13:21;0;0;0;0;0;0.00;0.00;" + six(kLat) + ";" + six(kLon) + ";1234.5;9\n"},
        {"PL-2 alarms.dat", pl2Alarm,
         "5;11/14/2023 22:13:20;0;0;-;-;-;-;-;" + six(kLat) + ";" + six(kLon) + ";  0.0;5"},
        {"VN-20A holes.csv", vn20aHole,
         "6;11/14/2023 22:13:20;Quarry;Pallet;1;1;Measured;" + six(kLat) + ";" + six(kLon) + ";251.25;9"},
        // Counts at and above 2^31 are the unsigned values the records hold.
        {"PL-2 .spc counts", [] { return spcCounts(pl2records::spcStyle()); }, "2147483647\n2147483648\n4294967295\n5"},
        {"VN-8 Mk2 .spc counts", [] { return spcCounts(vn8mk2records::spcStyle()); },
         "2147483647\n2147483648\n4294967295\n5"},
        // Numbers and times whatever the machine's locale and zone.
        {"VN-19BG Beta", [] { return vn19bgrecords::betaText(0.125); }, "0.125"},
        {"VN-19BG Beta, large", [] { return vn19bgrecords::betaText(12345678.0); }, "1.23457e+07"},
        {"record time", [] { return storeddata::dateTimeField(storeddata::fromSeconds(kT0), "dd/MM/yyyy"); },
         "14/11/2023 22:13:20"},
        // File names: nothing FAT, exFAT or NTFS refuse, no trailing dot or blank.
        {"VN-17 one-second spectrum", [] { return vn16records::oneSecondSpcName(17, 1710408413, true); },
         "spectrum1024_17_03. 14.2024 09_26_53.spc"},
        {"VN-17 one-second spectrum, 256", [] { return vn16records::oneSecondSpcName(17, 1710408413, false); },
         "spectrum256_17_03.14.2024 09_26_53.spc"},
        {"export folder, backslash", [] { return rootName("C12\\4"); }, "pl2_C12_4"},
        {"export folder, slash", [] { return rootName("C12/4"); }, "pl2_C12_4"},
        {"export folder, colon", [] { return rootName("C12:4"); }, "pl2_C12_4"},
        {"export folder, star", [] { return rootName("C12*4"); }, "pl2_C12_4"},
        {"export folder, question mark", [] { return rootName("C12?4"); }, "pl2_C12_4"},
        {"export folder, quote", [] { return rootName("C12\"4"); }, "pl2_C12_4"},
        {"export folder, less", [] { return rootName("C12<4"); }, "pl2_C12_4"},
        {"export folder, greater", [] { return rootName("C12>4"); }, "pl2_C12_4"},
        {"export folder, bar", [] { return rootName("C12|4"); }, "pl2_C12_4"},
        {"export folder, trailing dot and blank", [] { return rootName("C124. "); }, "pl2_C124"},
    };
    for (const Row &r : rows) EXPECT_EQ(r.text().toStdString(), r.expected.toStdString()) << r.what;
}

} // namespace
