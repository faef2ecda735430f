/*
 * Turns P17 records that were already read into display texts, file lines and export spectra;
 * nothing here talks to the instrument. The two summary builders return label/value pairs in
 * display order and keep a row's label even when its value is missing. The log functions each
 * build a single line and leave the line end to the caller. The spectrum functions copy counts
 * into a buffer the caller owns and attach times, FWHM and fixed calibration coefficients, which
 * have to agree with the calibration text in the export style.
 */
#include "instruments/f77av2/f77av2_records.h"

#include "instruments/common/exports/files.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdlib>

namespace f77av2 {

namespace {

QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }
// The width is a minimum, not a limit: 7 becomes "07", while 123 stays "123".
QString two(unsigned v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
QString yesNo(unsigned v) { return v ? QStringLiteral("Yes") : QStringLiteral("No"); }
QString mV(float v) { return fixed(v, 1) + QStringLiteral("mV"); }

// Zero-padded to `width` characters with the minus sign before the zeros.
QString signedPadded(qint64 v, int width)
{
    // The 64-bit parameter leaves room to negate the lowest 32-bit value. With width 4, -5 gives
    // "5", padded to "005", then "-005", and 5 gives "0005". A number longer than the width keeps
    // all its digits, so -12345 comes out whole.
    const QString digits = QString::number(v < 0 ? -v : v);
    if (v >= 0) return digits.rightJustified(width, QLatin1Char('0'));
    return QLatin1Char('-') + digits.rightJustified(width - 1, QLatin1Char('0'));
}

// A state outside -1 to 1 gives an empty string, so its row shows a label without a value.
QString stabState(int32_t s)
{
    switch (s) {
    case -1: return QStringLiteral("Stab. disabled");
    case 0: return QStringLiteral("Stabilizing");
    case 1: return QStringLiteral("Stabilized");
    default: return QString();
    }
}

// These functions belong to no QObject class, so the translation context is named by hand. It has
// to match the context under which the texts stand in the translation files, or they stay
// untranslated.
QString trLive(const char *text) { return QCoreApplication::translate("F77AV2DeviceUI", text); }

} // namespace

Rows statusRows(const StatusReading &r)
{
    const P17_status &s = r.status;
    const bool st = r.haveStatus;
    // The argument is formatted before this lambda runs, even when no status was read. That works
    // on the zeros a StatusReading starts with, and the resulting text is then dropped.
    const auto value = [st](const QString &text) { return st ? text : QString(); };
    Rows rows;
    rows << qMakePair(QStringLiteral("Model"), r.model);
    // Only the low byte is shown, in hex without padding: 0x1234 gives "0x34" and 5 gives "0x5".
    rows << qMakePair(QStringLiteral("Revision"),
                      r.haveRevision ? QStringLiteral("0x%1").arg(r.revision & 0xFFu, 0, 16) : QString());
    // Takes the fifth to eighth characters, so "AB120042" gives "0042"; a shorter serial number
    // gives fewer characters or none.
    rows << qMakePair(QStringLiteral("Serial no."), r.serial.mid(4, 4));
    rows << qMakePair(QStringLiteral("FW version"), r.version);
    // Eight hex digits with leading zeros, so 0x1F reads "0x0000001f".
    rows << qMakePair(QStringLiteral("Error"), value(QStringLiteral("0x%1").arg(s.error, 8, 16, QLatin1Char('0'))));
    rows << qMakePair(QStringLiteral("Battery voltage"), value(mV(s.battery_voltage)));
    rows << qMakePair(QStringLiteral("Battery capacity"), value(fixed(s.battery_capacity, 1) + QLatin1Char('%')));
    rows << qMakePair(QStringLiteral("Back battery voltage"), value(mV(s.back_battery_voltage)));
    rows << qMakePair(QStringLiteral("PWS1V05"), value(mV(s.pws1v05)));
    rows << qMakePair(QStringLiteral("PWS1V8"), value(mV(s.pws1v8)));
    rows << qMakePair(QStringLiteral("PWS2V5"), value(mV(s.pws2v5)));
    rows << qMakePair(QStringLiteral("PWS3V3"), value(mV(s.pws3v3)));
    rows << qMakePair(QStringLiteral("PWS6V0"), value(mV(s.pws6v0)));
    const QString configured = QStringLiteral("Configured"), ok = QStringLiteral("Ok"), error = QStringLiteral("Error");
    rows << qMakePair(QStringLiteral("FPGA1 cfg"), value(s.fpga1_cfg ? configured : error));
    rows << qMakePair(QStringLiteral("FPGA2 cfg"), value(s.fpga2_cfg ? configured : error));
    rows << qMakePair(QStringLiteral("GPP1 status"), value(s.gpp1_status ? ok : error));
    rows << qMakePair(QStringLiteral("GPP2 status"), value(s.gpp2_status ? ok : error));
    rows << qMakePair(QStringLiteral("Stab det1 status"), value(stabState(s.stab_det1_status)));
    rows << qMakePair(QStringLiteral("Stab det2 status"), value(stabState(s.stab_det2_status)));
    rows << qMakePair(QStringLiteral("High voltage 1"), value(fixed(s.high_voltage1, 1) + QLatin1Char('V')));
    rows << qMakePair(QStringLiteral("High voltage 2"), value(fixed(s.high_voltage2, 1) + QLatin1Char('V')));
    rows << qMakePair(QStringLiteral("Logging"), value(yesNo(s.logging)));
    rows << qMakePair(QStringLiteral("Logging time"), value(QString::number(s.logging_time) + QLatin1Char('s')));
    // Depends on the clock reading alone, not on the status. The C locale keeps day and month
    // names in English whatever language the program runs in.
    rows << qMakePair(QStringLiteral("Time"), r.haveTime ? QLocale::c().toString(r.time, QStringLiteral(
                                                                                        "ddd MMM d hh:mm:ss yyyy"))
                                                         : QString());
    return rows;
}

QString doseUnit(uint32_t unitWord) { return unitWord ? QStringLiteral("nSv/hr") : QStringLiteral("nGy/hr"); }

Rows liveRows(const P17_spect16d &l, const QString &model, const QString &serial)
{
    // Only the value 3 counts as a fix. With any other value the three GPS position rows show a
    // dash, even if the record carries coordinates; the barometric altitude does not depend on it.
    const bool fix = l.gps_status == 3;
    const QString none = QStringLiteral("-");
    Rows rows;
    rows << qMakePair(QStringLiteral("Model"), model);
    rows << qMakePair(QStringLiteral("Serial"), serial);
    rows << qMakePair(QStringLiteral("Time"), QStringLiteral("%1:%2:%3").arg(two(l.hour), two(l.minute), two(l.second)));
    rows << qMakePair(QStringLiteral("Stabilized"), yesNo(l.stabilized));
    rows << qMakePair(QStringLiteral("Dose rate"),
                      QStringLiteral("%1 %2").arg(fixed(l.dose_rate, 1), doseUnit(l.dose_unit)));
    rows << qMakePair(QStringLiteral("GPS status"), fix ? trLive("Fix") : trLive("No fix"));
    rows << qMakePair(QStringLiteral("Logging"), yesNo(l.logging));
    rows << qMakePair(QStringLiteral("Logging time"), QString::number(l.logging_time));
    rows << qMakePair(QStringLiteral("ID"), QString::number(l.id));
    rows << qMakePair(QStringLiteral("Group ID"), QString::number(l.group_id));
    rows << qMakePair(QStringLiteral("RF Online"), yesNo(l.rf_online));
    rows << qMakePair(QStringLiteral("RF RSSI"), QString::number(int(l.rf_rssi)));
    rows << qMakePair(QStringLiteral("RF LQI"), QString::number(unsigned(l.rf_lqi)));
    rows << qMakePair(QStringLiteral("Latitude"), fix ? fixed(l.latitude, 6) : none);
    rows << qMakePair(QStringLiteral("Longitude"), fix ? fixed(l.longitude, 6) : none);
    rows << qMakePair(QStringLiteral("Altitude"), fix ? fixed(l.altitude, 1) + QStringLiteral(" m") : none);
    rows << qMakePair(QStringLiteral("Bar. altitude"), fixed(l.bar_altitude, 1));
    // The record's value is divided by 1000 before it is shown, so 3700 reads "3.70".
    rows << qMakePair(QStringLiteral("Battery voltage"), fixed(double(l.battery_voltage) / 1000.0, 2));
    rows << qMakePair(QStringLiteral("Battery capacity"), fixed(l.battery_capacity, 1));
    rows << qMakePair(QStringLiteral("Battery charging"), yesNo(l.battery_charging));
    rows << qMakePair(QStringLiteral("DC IN"), yesNo(l.dc_in));
    rows << qMakePair(QStringLiteral("USB connected"), yesNo(l.usb_connected));
    rows << qMakePair(QStringLiteral("Meas HV"),
                      QStringLiteral("%1V / %2V").arg(fixed(l.meas_hv[0], 1), fixed(l.meas_hv[1], 1)));
    rows << qMakePair(QStringLiteral("Temperature"), fixed(l.temperature, 1));
    rows << qMakePair(QStringLiteral("Pressure"), fixed(l.pressure, 1));
    // A percent sign with no digit after it is no place marker for arg(), so it stays as text: 7.1
    // and 7.25 give "7.10% / 7.25%".
    rows << qMakePair(QStringLiteral("FWHM Cs137"), QStringLiteral("%1% / %2%").arg(fixed(l.fwhm[0], 2), fixed(l.fwhm[1], 2)));
    return rows;
}

QString measLogHeader(const QString &delimiter, uint32_t unitWord)
{
    exports::CsvLine line(delimiter);
    // These ten cells must keep the order and number of those in measLogRow. The + binds tighter
    // than <<, so the dose-rate title and its unit form one cell. Rows carry no unit, which makes
    // this header the only place that tells it.
    line << QStringLiteral("ID") << QStringLiteral("GroupID") << QStringLiteral("Date") << QStringLiteral("Time")
         << QStringLiteral("Stabilized") << QStringLiteral("Latitude") << QStringLiteral("Longitude")
         << QStringLiteral("Altitude") << QStringLiteral("DoseRate[") + doseUnit(unitWord) + QLatin1Char(']')
         << QStringLiteral("Bar. Altitide");
    return line.joined();
}

QString measLogRow(const P17_log_spect_entry &e, const QString &delimiter)
{
    exports::CsvLine line(delimiter);
    // Day 5, month 3 and year 24 give "05/03/0024". The last cell uses up to six significant
    // digits instead of fixed decimals, so 1234.567 becomes "1234.57".
    line << QString::number(e.id) << QString::number(e.group_id)
         << QStringLiteral("%1/%2/%3").arg(two(e.day), two(e.month)).arg(e.year, 4, 10, QLatin1Char('0'))
         << QStringLiteral("%1:%2:%3").arg(two(e.hour), two(e.minute), two(e.second))
         << QString::number(unsigned(e.stabilized)) << fixed(e.latitude, 9) << fixed(e.longitude, 9)
         << fixed(e.altitude, 3) << fixed(e.dose_rate, 5) << QString::number(double(e.bar_altitude), 'g', 6);
    return line.joined();
}

QString stabLogLine(const P17_log_stab_entry &e)
{
    // Pads on the left with spaces to a minimum width: 1.5 in width 4 becomes " 1.5", while 123.4
    // is longer and stays whole.
    const auto right = [](float v, int width, int decimals) {
        return QStringLiteral("%1").arg(double(v), width, 'f', decimals);
    };
    // Each arg() call fills the lowest markers still open: the id takes %1, day and month %2 and
    // %3, the year %4 and the time %5 to %7. The second text is filled separately before the two
    // are joined, so its numbering starts again at %1.
    return QStringLiteral("ID:%1 %2/%3/%4 %5:%6:%7 ")
               .arg(e.id, 8, 10, QLatin1Char('0'))
               .arg(two(e.day), two(e.month))
               .arg(e.year, 4, 10, QLatin1Char('0'))
               .arg(two(e.hour), two(e.minute), two(e.second)) +
           QStringLiteral("Result:%1 Pattern:%2 SelPP:%3 FoundPP:%4 HV:%5 Gain:%6")
               .arg(signedPadded(e.result, 4), signedPadded(e.pattern, 4), right(e.sel_pp, 4, 1),
                    right(e.found_pp, 4, 1), right(e.hv, 4, 1), right(e.gain, 6, 4));
}

const exports::SpcStyle &exportSpcStyle()
{
    // Built once, on the first call, and then shared by every caller. The calibration text repeats
    // the coefficients that nominal() sets; change both together.
    static const exports::SpcStyle style = [] {
        exports::SpcStyle s;
        s.fwhm = exports::SpcStyle::DivideFrom100;
        s.finalLineEnd = true;
        s.unsignedCounts = true;
        s.fwhmDecimals = 1;
        s.fwhmWidth = 3;
        s.calibration = QStringLiteral("0 3 0");
        return s;
    }();
    return style;
}

namespace {

exports::SpcSpectrum nominal(const QVector<int32_t> &counts, uint64_t live, uint64_t clock, double fwhm)
{
    exports::SpcSpectrum s;
    s.liveTime = live;
    s.clockTime = clock;
    // The spectrum receives the address of the vector's data, not a copy. The vector must
    // therefore outlive the spectrum and stay unchanged until the spectrum has been written.
    s.counts = counts.constData();
    s.channels = counts.size();
    s.fwhm = fwhm;
    s.a[0] = 0;
    s.a[1] = 3;
    s.a[2] = 0;
    return s;
}

} // namespace

// Any `which` other than 1 or 2 gives the sum, not just 0. Calling again with the same `counts`
// overwrites the data an earlier result points to, so use each result before asking for the next.
exports::SpcSpectrum entrySpectrum(const P17_log_spect_entry &e, int which, QVector<int32_t> &counts)
{
    counts.resize(P17_CHANNELS);
    const P17_det_block &a = e.det[0], &b = e.det[1];
    if (which == 1 || which == 2) {
        const P17_det_block &d = e.det[which - 1];
        for (int i = 0; i < P17_CHANNELS; ++i) counts[i] = d.spectrum[i];
        return nominal(counts, d.live_time, d.clock_time, e.fwhm[which - 1]);
    }
    for (int i = 0; i < P17_CHANNELS; ++i) counts[i] = int32_t(a.spectrum[i]) + int32_t(b.spectrum[i]);
    // Widening the first operand makes each time sum a 64-bit addition, so two large 32-bit times
    // do not wrap. The FWHM is the plain mean of both detectors: 700 and 740 give 720.
    return nominal(counts, uint64_t(a.live_time) + b.live_time, uint64_t(a.clock_time) + b.clock_time,
                   double((e.fwhm[0] + e.fwhm[1]) * 0.5f));
}

// A stabilisation entry has a single spectrum, so there is no detector to choose. The result
// points into `counts` here too.
exports::SpcSpectrum stabSpectrum(const P17_log_stab_entry &e, QVector<int32_t> &counts)
{
    counts.resize(P17_CHANNELS);
    for (int i = 0; i < P17_CHANNELS; ++i) counts[i] = int32_t(e.spectrum[i]);
    return nominal(counts, e.live_time, e.clock_time, e.fwhm);
}

} // namespace f77av2
