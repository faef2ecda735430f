#include "instruments/pl2/pl2_records.h"

#include "instruments/common/storeddata/cells.h"
#include "instruments/common/storeddata/texts.h"
#include "protocols/hh_protocol.h"
#include "spectrum/gps_coords.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstddef>
#include <cstring>

namespace pl2records {

namespace {

const QString kDateFormat = QStringLiteral("MM/dd/yyyy");
const QString kSemicolon = QStringLiteral(";");

QString tr(const char *s) { return QCoreApplication::translate("PL2Data", s); }

// printf's "%<width>.<decimals>f"; adding 0 turns a negative zero into 0.
QString fixed(double v, int width, int decimals) { return storeddata::fixedText(v + 0.0, width, decimals); }
QString fixed(double v, int decimals) { return fixed(v, 0, decimals); }
QString general(double v) { return storeddata::generalText(v); }
QString num(uint32_t v) { return QString::number(v); }

QString dateTime(uint32_t seconds) { return storeddata::dateTimeField(storeddata::fromSeconds(seconds), kDateFormat); }

} // namespace

QString text(const char *field, int width) { return hh::readText(field, width); }

QString dateCell(uint32_t seconds) { return storeddata::dateCell(storeddata::fromSeconds(seconds), kDateFormat); }
QString timeCell(uint32_t seconds) { return storeddata::timeCell(storeddata::fromSeconds(seconds)); }
QString dateTimeField(uint32_t seconds) { return dateTime(seconds); }

// ---- Identifications -----------------------------------------------------------------

QString categoryText(uint32_t code)
{
    static const char *const names[] = {"UNK", "SNM", "IND", "MED", "SUS", "NOR", "FIS"};
    return code < 7 ? QString::fromLatin1(names[code]) : QString();
}

QString nuclideNames(const P11_identify_entry &e)
{
    QStringList names;
    for (int i = 0; i < P11_nuclide_count(e); ++i) names << text(e.nuclides[i].name);
    return names.join(QStringLiteral(", "));
}

QList<QStringList> nuclideRows(const P11_identify_entry &e)
{
    QList<QStringList> rows;
    for (int i = 0; i < P11_nuclide_count(e); ++i) {
        const P11_ident_nuclide &n = e.nuclides[i];
        rows << QStringList{text(n.name), categoryText(n.category),
                            fixed(double(n.confidence), 3, 1) + QLatin1Char('%')};
    }
    return rows;
}

QList<QStringList> gpsRows(double latitude, double longitude, float altitude, uint32_t satellites)
{
    storeddata::Position p;
    p.satellites = satellites;
    p.latitude = latitude;
    p.longitude = longitude;
    p.altitude = altitude;
    return storeddata::gpsRows(p, storeddata::GpsDegreesMinutesSeconds, false);
}

QList<QStringList> gpsRows(const P11_identify_entry &e)
{
    return gpsRows(double(e.latitude), double(e.longitude), e.altitude, e.gps_satellites);
}

QList<QStringList> identifyInfoRows(const P11_identify_entry &e)
{
    return {{QStringLiteral("Live time"), num(e.live_time)},
            {QStringLiteral("Clock time"), num(e.clock_time)},
            {QStringLiteral("GM total"), num(e.geiger_total)},
            {QStringLiteral("Neutron total"), num(e.neutrons_total)},
            {QStringLiteral("Dose"), general(double(e.dose))}};
}

QString identifyLines(int id, const P11_identify_entry &e)
{
    // Built piece by piece: no value is ever read as a placeholder.
    QString out = QString::number(id) + QLatin1Char(' ') + dateTime(e.time);
    out += QStringLiteral(" ident_time:") + num(e.ident_time);
    out += QStringLiteral(" flags:") + num(e.flags);
    out += QStringLiteral(" gm_total:") + num(e.geiger_total);
    out += QStringLiteral(" neut_total:") + num(e.neutrons_total);
    out += QStringLiteral(" dose:") + fixed(double(e.dose), 3, 2);
    out += QStringLiteral(" note_id:") + num(e.note_id);
    out += QStringLiteral(" lat:") + degreesText(double(e.latitude));
    out += QStringLiteral(" lon:") + degreesText(double(e.longitude));
    out += QStringLiteral(" alt:") + fixed(double(e.altitude), 5, 1) + QLatin1Char('m');
    out += QStringLiteral(" satelittes:") + num(e.gps_satellites) + QLatin1Char('\n');
    out += QStringLiteral("      Spectrum 1024: CT:") + num(e.clock_time) + QStringLiteral(" LT:") + num(e.live_time) +
           QStringLiteral(" \n");
    out += QStringLiteral("      Spectrum 255: CT:") + num(e.clock_time_256) + QStringLiteral(" LT:") +
           num(e.live_time_256) + QLatin1Char('\n');
    return out;
}

namespace {

// The calibration lies unaligned in the record: its bytes are copied out.
exports::SpcSpectrum block(uint32_t live, uint32_t clock, const uint32_t *counts, int channels, uint16_t fwhm,
                           const void *calibration)
{
    exports::SpcSpectrum s;
    s.liveTime = live;
    s.clockTime = clock;
    s.counts = reinterpret_cast<const int32_t *>(counts);
    s.channels = channels;
    s.fwhm = double(fwhm);
    float a[3];
    std::memcpy(a, calibration, sizeof a);
    for (int i = 0; i < 3; ++i) s.a[i] = double(a[i]);
    return s;
}

} // namespace

exports::SpcSpectrum spectrum1024(const P11_identify_entry &e)
{
    return block(e.live_time, e.clock_time, e.counts_1024, 1024, e.fwhm_1024,
                 reinterpret_cast<const char *>(&e) + offsetof(P11_identify_entry, calibration_1024));
}

exports::SpcSpectrum spectrum256(const P11_identify_entry &e)
{
    return block(e.live_time_256, e.clock_time_256, e.counts_256, 256, e.fwhm_256,
                 reinterpret_cast<const char *>(&e) + offsetof(P11_identify_entry, calibration_256));
}

exports::SpcStyle spcStyle()
{
    exports::SpcStyle s;
    s.fwhm = exports::SpcStyle::AlwaysDivide;
    s.finalLineEnd = true;
    s.unsignedCounts = true;
    return s;
}

// ---- First-responder identifications ---------------------------------------------------

QList<QStringList> metadataRows(const P11_ident_metadata_entry *metadata, const P11_users_entry *user)
{
    QList<QStringList> rows;
    if (!metadata) return rows;
    if (metadata->user_id != 0) {
        const auto orNotDefined = [](const QString &t) { return t.isEmpty() ? tr("Not defined") : t; };
        rows << QStringList{tr("User name"), orNotDefined(user ? text(user->name) : QString())};
        rows << QStringList{tr("Phone"), orNotDefined(user ? text(user->phone) : QString())};
    }
    rows << QStringList{tr("Distance"), text(metadata->distance)};
    rows << QStringList{tr("Shielding"), text(metadata->shielding)};
    return rows;
}

QList<QStringList> firstRespondInfoRows(const P11_identify_entry &s)
{
    return {{QStringLiteral("Sample live time"), num(s.live_time)},
            {QStringLiteral("Sample clock time"), num(s.clock_time)},
            {QStringLiteral("GM total"), num(s.geiger_total)},
            {QStringLiteral("Neutron total"), num(s.neutrons_total)},
            {QStringLiteral("Dose"), general(double(s.dose))}};
}

QList<QStringList> measurementRows(const QString &prefix, const P11_identify_entry &e)
{
    return {{prefix + QStringLiteral(" live time"), num(e.live_time)},
            {prefix + QStringLiteral(" clock time"), num(e.clock_time)}};
}

// ---- Surveys ---------------------------------------------------------------------------

QStringList surveySampleCells(const P11_survey_entry &s, int i)
{
    if (i < 0 || i >= P11_SURVEY_MAX_SAMPLES) return {};
    const P11_survey_fix f = P11_survey_fix_at(s, i);
    const QString none = QStringLiteral("-");
    return {timeCell(s.time + uint32_t(i)),
            num(s.gamma[i]),
            num(s.geiger[i]),
            num(s.neutrons[i]),
            fixed(double(s.dose[i]), 2),
            fixed(double(s.dose_rate[i]), 2),
            f.latitude == 0 ? none : formatGpsCoords(double(f.latitude), 1),
            f.longitude == 0 ? none : formatGpsCoords(double(f.longitude), 0),
            f.altitude == 0 ? none : fixed(double(f.altitude), 4, 1) + QLatin1Char('m'),
            f.satellites == 0 ? none : num(f.satellites),
            num(s.flags[i]),
            QString()};
}

QString surveyHeader()
{
    return QStringLiteral("ID;Time;Flags;Note id;Gamma Total;GM total;Neutron;Dose;Dose rate;Latitude;Longitude;"
                          "Altitude;Satelittes\n");
}

QString surveyLine(int id, const P11_survey_entry &s, int i)
{
    if (i < 0 || i >= P11_SURVEY_MAX_SAMPLES) return {};
    const P11_survey_fix f = P11_survey_fix_at(s, i);
    const QStringList fields = {QString::number(id),
                                dateTime(s.time + uint32_t(i)),
                                num(s.flags[i]),
                                num(s.note_id[i]),
                                num(s.gamma[i]),
                                num(s.geiger[i]),
                                num(s.neutrons[i]),
                                fixed(double(s.dose[i]), 2),
                                fixed(double(s.dose_rate[i]), 2),
                                degreesText(double(f.latitude)),
                                degreesText(double(f.longitude)),
                                fixed(double(f.altitude), 5, 1),
                                num(f.satellites)};
    return fields.join(kSemicolon) + QLatin1Char('\n');
}

// ---- Alarms ----------------------------------------------------------------------------

QList<QStringList> alarmGpsRows(const P11_alarm_entry &a)
{
    return gpsRows(double(a.latitude), double(a.longitude), a.altitude, a.gps_satellites);
}

QString alarmsHeader() { return storeddata::alarmsCsvHeader(kSemicolon); }

QString alarmLines(int id, const P11_alarm_entry &a)
{
    const QString dash = QStringLiteral("-");
    QString out = QStringList{QString::number(id),
                              dateTime(a.time),
                              num(a.alarms),
                              num(a.note_id),
                              dash,
                              dash,
                              dash,
                              dash,
                              dash,
                              degreesText(double(a.latitude)),
                              degreesText(double(a.longitude)),
                              fixed(double(a.altitude), 5, 1),
                              num(a.gps_satellites)}
                      .join(kSemicolon) +
                  QLatin1Char('\n');
    for (int j = 0; j < P11_alarm_count(a); ++j)
        out += QStringList{dash, dash, dash, dash, num(a.gamma[j]), num(a.geiger[j]), num(a.neutrons[j]),
                           fixed(double(a.dose[j]), 2), fixed(double(a.dose_rate[j]), 2), dash, dash, dash, dash}
                   .join(kSemicolon) +
               QLatin1Char('\n');
    return out;
}

// ---- Stabilisation log -----------------------------------------------------------------

QString stabEnabledText(uint32_t flags) { return flags & 0x20u ? tr("ENABLED") : tr("DISABLED"); }

QString stabStateText(int32_t state)
{
    static const char *const states[] = {"NOT STABLE", "QUESTIONABLE", "HIGH CNTRT", "TIMEOUT", "HIGH DGAIN", "STABLE"};
    return state >= 0 && state <= 5 ? QString::fromLatin1(states[state]) : QString();
}

QString stabEventsText(uint32_t flags)
{
    static const char *const events[] = {" Gain Changed by USER, ",
                                         " Gain Changed by Temp Estimation, ",
                                         " Gain Changed by Natural Background Fitting, ",
                                         " Gain Changed due to Cs-137 Source Presence,",
                                         " Stabilization Disabled,",
                                         " Stabilization Enabled, ",
                                         " HV changed by Cs Calibration Procedure, ",
                                         " HV Changed by USER, ",
                                         " HV Calibration Started, ",
                                         " HV Calibration Stoped by User, "};
    QString out;
    for (int bit = 9; bit <= 18; ++bit)
        if (flags & (1u << bit)) out += QString::fromLatin1(events[bit - 9]);
    return out;
}

QStringList stabCells(const P11_stab_log_entry &e)
{
    return {dateCell(e.time), timeCell(e.time), stabEnabledText(e.flags), stabStateText(e.state),
            stabEventsText(e.flags)};
}

Tovin_pl2_stab_hdr stabFileHeader(const QString &serial, const P11_versions &versions, int count)
{
    Tovin_pl2_stab_hdr h;
    std::memset(&h, 0, sizeof h);
    h.magic = TOVIN_PL2_STAB_MAGIC;
    h.version = TOVIN_PL2_STAB_VERSION;
    h.channels = 1024;
    h.record_size = TOVIN_PL2_STAB_RECORD_SIZE;
    h.record_count = int16_t(count);
    h.tag1[0] = '-';
    const QByteArray number = serial.mid(4, 4).toUtf8().left(int(sizeof h.serial));
    std::memcpy(h.serial, number.constData(), size_t(number.size()));
    const char *firmware = versions.text + 128;
    std::memcpy(h.firmware, firmware, strnlen(firmware, sizeof h.firmware));
    h.tag2[0] = '-';
    return h;
}

Tovin_pl2_stab_record stabFileRecord(const P11_stab_log_entry &e)
{
    Tovin_pl2_stab_record r;
    std::memset(&r, 0, sizeof r);
    const QDateTime t = storeddata::fromSeconds(e.time);
    r.year = int16_t(t.date().year());
    r.month = int16_t(t.date().month());
    r.day_of_week = int16_t(t.date().dayOfWeek());
    r.day = int16_t(t.date().day());
    r.hour = int16_t(t.time().hour());
    r.minute = int16_t(t.time().minute());
    r.second = int16_t(t.time().second());
    r.millisecond = 0;
    static_assert(sizeof r.data == P11_STAB_BODY_SIZE, "the file record holds the entry's body");
    std::memcpy(r.data, reinterpret_cast<const char *>(&e) + P11_STAB_BODY_OFFSET, sizeof r.data);
    return r;
}

// ---- System and calibration logs -------------------------------------------------------

QStringList logCells(uint32_t time, const QString &text) { return {dateCell(time), timeCell(time), text}; }

QString logHeader(const QString &last) { return storeddata::logCsvHeader(kSemicolon, last); }

QString logLine(int id, uint32_t time, const QString &text)
{
    return storeddata::logCsvLine(id, storeddata::fromSeconds(time), text, kSemicolon, kDateFormat);
}

// ---- Users -----------------------------------------------------------------------------

void fillUser(P11_users_entry *user, uint32_t id, uint32_t operation, const QString &name, const QString &phone,
              const QString &password)
{
    if (!user) return;
    std::memset(user, 0, sizeof *user);
    user->id = id;
    hh::putText(user->name, int(sizeof user->name), name);
    hh::putText(user->phone, int(sizeof user->phone), phone);
    hh::putText(user->password, int(sizeof user->password), password);
    user->operation = operation;
}

} // namespace pl2records
