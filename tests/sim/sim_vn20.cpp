/*
 * Simulates a gamma analyser whose measured spectra answer to the settings written to it. The
 * source's lines are placed by vn20RawChannel from the stored analyser settings, turned into one
 * second of counts, and saved as device files that share a sequence number. stepVn20 repeats this
 * for each second, moves the clock and counters on, and then announces the new status. Writers
 * installed by installVn20 take the console's writes to the look-up table and to "run/stab", which
 * can change the pad under the detector. The settings file must exist before spectra are drawn.
 */
#include "tests/sim/sim_vn20.h"

#include "tests/sim/sim_detector.h"
#include "tests/sim/sim_p10.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace orvsim {

namespace {

const uint32_t kLive = 990000; // microseconds a second
const uint32_t kReal = 1000000;
const uint16_t kFileFwhm = 8;
// Entries are 16 bits wide, so the table takes 131072 bytes, which is the 64 sectors of 2048 bytes
// that the erase writer accepts.
const size_t kLutEntries = 65536;
const uint32_t kStabSuppressed = 2; // "run/stab" while the console measures

// A line of the source: energy (keV) and counts a second.
struct Line {
    double keV;
    double area;
};

// The pads' concentrations (K %, U ppm, Th ppm): K, U, Th and background pad.
const double kPads[4][3] = {{6.1, 1.2, 2.3}, {1.1, 30.4, 3.2}, {1.05, 2.1, 60.2}, {0.5, 0.6, 1.1}};

std::vector<Line> linesOf(const Vn20State &s)
{
    if (s.pad < 0 || s.pad > 3) return {{32.2, 1500}, {59.5, 3000}, {661.7, 6000}};
    const double *c = kPads[s.pad];
    return {{1460.8, 20.0 * c[0]}, {609.3, 5.0 * c[1]}, {1764.5, 2.5 * c[1]},
            {583.2, 2.5 * c[2]},   {911.2, 1.2 * c[2]}, {2614.5, 1.5 * c[2]}};
}

// The cumulative normal distribution. The difference of its values at a channel's two edges is the
// share of a line that falls in that channel.
double phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// One second of a spectrum of `channels` channels, `width` keV per nominal
// channel, with the analyser's gain and offset (raw channels); fractions of a
// count are carried into the next second so that sums come out right.
std::vector<uint32_t> second(const Instrument &in, const Vn20State &s, int channels, double keVPerChannel,
                             std::vector<double> &carry)
{
    std::vector<double> v(size_t(channels), 0.0);
    const double scale = keVPerChannel / 3.0; // raw channels in one of this spectrum's
    for (const Line &l : linesOf(s)) {
        // Positions are worked out in raw channels and then divided by the scale, so both spectra
        // follow the same settings. With the defaults 661.7 keV lies at raw channel 211.7, and at
        // 105.9 of the 512.
        const double p = vn20RawChannel(in, l.keV) / scale;
        // The relative width grows as energy falls, with the inverse square root: 7.5 % at 661.7
        // keV becomes about 25 % at 59.5 keV.
        const double fwhm = s.fwhm662 / 100.0 * std::sqrt(661.7 / l.keV) * p;
        // 2.3548 turns a full width at half maximum into a standard deviation. The floor of 0.3
        // channels keeps the division below from meeting zero when a line lands at channel 0.
        const double sigma = std::max(fwhm / 2.3548, 0.3);
        // Six deviations either side hold practically the whole line. A line beyond the last
        // channel leaves lo above hi, and nothing is added.
        const int lo = std::max(0, int(p - 6 * sigma)), hi = std::min(channels - 1, int(p + 6 * sigma));
        for (int i = lo; i <= hi; ++i) v[size_t(i)] += l.area * (phi((i + 1 - p) / sigma) - phi((i - p) / sigma));
        // Compton continuum up to the edge.
        const double edge = l.keV * (2 * l.keV / 511.0) / (1 + 2 * l.keV / 511.0);
        // The continuum holds 1.2 times the line's counts, spread evenly below the edge. For 661.7
        // keV the edge is 477.4 keV, so with the defaults 7200 counts spread over 152 raw
        // channels. An edge at or below channel 0 skips the loop, and with it the division by e.
        const int e = std::min(channels, int(vn20RawChannel(in, edge) / scale));
        for (int i = 0; i < e; ++i) v[size_t(i)] += 1.2 * l.area / e;
    }
    // The instrument's own background, falling with energy.
    for (int i = 0; i < channels; ++i) v[size_t(i)] += 4.0 * scale * std::exp(-i * scale / 180.0);
    if (carry.size() != v.size()) carry.assign(v.size(), 0.0);
    std::vector<uint32_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const double x = v[i] + carry[i];
        // What does not fit in 16 bits stays in the carry along with the fraction. A channel
        // expecting 0.3 counts a second yields its first count in the fourth second and carries
        // 0.2 on.
        const double whole = std::floor(std::min(x, 65535.0));
        out[i] = uint32_t(whole);
        carry[i] = x - whole;
    }
    return out;
}

// The instrument's own background a live minute in the assay's three windows (keV)
// of the 512-channel spectrum: what its device background must be for an assay of a
// pad to read the pad.
std::array<float, 3> ownBackgroundCpm(const std::array<float, 6> &windows)
{
    const double scale = 2.0, keV = 6.0; // the 512-channel spectrum's channels
    std::array<float, 3> out{};
    // Channels inside both limits are summed: 1370 to 1570 keV is 228.3 to 261.7, so channels 229
    // to 261.
    for (size_t k = 0; k < 3; ++k) {
        double perSecond = 0;
        for (int i = 0; i < 512; ++i)
            if (windows[2 * k] / keV <= i && i <= windows[2 * k + 1] / keV)
                perSecond += 4.0 * scale * std::exp(-i * scale / 180.0);
        // One second of the model has 0.99 s of live time, so dividing by it gives counts a live
        // minute, a little more than 60 times the sum.
        out[k] = float(perSecond * 60.0 / (kLive / 1e6));
    }
    return out;
}

// Adds in 64 bits and stops at the largest 32-bit value, so a huge total does not wrap to a small
// one.
uint32_t sum(const std::vector<uint32_t> &c)
{
    uint64_t t = 0;
    for (uint32_t x : c) t += x;
    return uint32_t(std::min<uint64_t>(t, 0xFFFFFFFFu));
}

// The sequence is raised once, so the three files of one second carry the same number. Each
// resolution keeps its own carry, because the fractions belong to channels of one width; the two
// 512-channel files hold the same counts.
void drawSpectra(Instrument &in)
{
    Vn20State &s = vn20State(in);
    DeviceFiles &fs = deviceFiles(in);
    ++s.sequence;
    const std::vector<uint32_t> raw = second(in, s, 1024, 3.0, s.carry_raw);
    const std::vector<uint32_t> lin = second(in, s, 512, 6.0, s.carry_lin);
    fs.files["run/spec/sec1024"] = p10SpectrumFile(sum(raw), 2, kLive, kReal, s.sequence, 2, kFileFwhm, raw);
    fs.files["run/spec/sec512"] = p10SpectrumFile(sum(lin), 1, kLive, kReal, s.sequence, 2, kFileFwhm, lin);
    fs.files["run/spec/stab512"] = p10SpectrumFile(sum(lin), 1, kLive, kReal, s.sequence, 2, kFileFwhm, lin);
}

void putClock(Bytes &b, const std::array<int32_t, 6> &clock)
{
    for (int i = 0; i < 6; ++i) le::put32(b, 32 + 4 * size_t(i), uint32_t(clock[size_t(i)]));
}

std::array<int32_t, 6> clockAfter(const std::array<int32_t, 6> &base, uint32_t seconds)
{
    std::tm t{};
    t.tm_year = base[0] - 1900;
    t.tm_mon = base[1] - 1;
    t.tm_mday = base[2];
    t.tm_hour = base[3];
    t.tm_min = base[4];
    // The seconds may run far past 59, since timegm normalises the fields: 13:45:30 plus 40
    // becomes 13:46:10, and days and months roll over likewise. Working in UTC keeps daylight
    // saving out of it.
    t.tm_sec = base[5] + int(seconds);
    const time_t when = timegm(&t);
    std::tm out{};
    gmtime_r(&when, &out);
    return {{out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec}};
}

Ticker ticker({9}, 1000, [](Simulator &sim) { stepVn20(sim); });

SampleRecords samples({9}, [](Instrument &in) {
    installVn20(in);
    Vn20Params params;
    // The default device background is replaced by the one this model produces in the same
    // windows. Without that, an assay of a pad would not read the pad's concentrations.
    params.dev_bg = ownBackgroundCpm(params.conc_rois);
    deviceFiles(in).files["etc/params"] = vn20Params(params);
    P10Log &log = p10Log(in);
    // Entries 1 to 6 are stamped at minutes 11 to 16. Entries 1, 4 and 5 carry negative results,
    // and entry 4 also a changed high voltage, so that a page has more than one outcome to show.
    for (uint32_t id = 1; id <= 6; ++id) {
        Vn20LogEntry e;
        e.id = id;
        e.minute = uint8_t(10 + id);
        e.result = int16_t(id == 1 ? -8 : id == 4 ? -1 : id == 5 ? -9 : 0);
        e.hv_after = uint16_t(id == 4 ? 705 : 700);
        e.gain_after = int16_t(8192 + 10 * int(id));
        e.pattern = 0x0088; // found Cs, stabilised on the check source's Cs-137
        log.ring[id] = vn20LogEntry(e);
    }
    // These must agree with the ids stored above: six entries, the newest 6, the oldest 1.
    log.count = 6;
    log.head = 6;
    log.oldest = 1;
});

} // namespace

Bytes vn20McaParams(const Vn20Mca &m)
{
    Bytes b(18, 0);
    le::put16(b, 0, m.hv);
    le::put16(b, 2, m.lld);
    le::put16(b, 4, m.pud);
    le::put16(b, 6, uint16_t(m.offset));
    le::put16(b, 8, uint16_t(m.gain));
    le::put16(b, 10, m.pur_enable);
    le::put16(b, 12, m.stab_peak_pos);
    le::put16(b, 14, m.hv_exp);
    le::put16(b, 16, m.reserved);
    return b;
}

// The inverse of vn20McaParams. The casts give offset and gain their sign back: a stored 0xFFC0 is
// an offset of -64, one raw channel down in vn20RawChannel.
Vn20Mca vn20McaOf(const Bytes &b)
{
    Vn20Mca m;
    m.hv = le::get16(b, 0);
    m.lld = le::get16(b, 2);
    m.pud = le::get16(b, 4);
    m.offset = int16_t(le::get16(b, 6));
    m.gain = int16_t(le::get16(b, 8));
    m.pur_enable = le::get16(b, 10);
    m.stab_peak_pos = le::get16(b, 12);
    m.hv_exp = le::get16(b, 14);
    m.reserved = le::get16(b, 16);
    return m;
}

// No field covers bytes 1, 16 to 19, 174 to 175 and 182 to 183, so these keep `fill`; a test can
// set it to see whether they survive a round trip.
Bytes vn20Params(const Vn20Params &p)
{
    Bytes b(192, p.fill);
    b[0] = p.use_lp;
    le::put16(b, 2, p.def_lld);
    le::put16(b, 4, p.def_pud);
    le::put16(b, 6, p.def_hv);
    le::put16(b, 8, uint16_t(p.def_gain));
    le::put16(b, 10, uint16_t(p.def_offset));
    le::put16(b, 12, p.def_pur_enable);
    le::put16(b, 14, p.def_stab_peak_pos);
    for (size_t i = 0; i < 6; ++i) le::putF32(b, 20 + 4 * i, p.conc_rois[i]);
    for (size_t i = 0; i < 3; ++i) le::putF32(b, 44 + 4 * i, p.dev_bg[i]);
    for (size_t i = 0; i < 12; ++i) le::putF32(b, 56 + 4 * i, p.q_matrix[i]);
    for (size_t i = 0; i < 4; ++i) le::putF32(b, 104 + 4 * i, p.corr_factor[i]);
    for (size_t i = 0; i < 9; ++i) le::putF32(b, 120 + 4 * i, p.cal_vect[i]);
    for (size_t i = 0; i < 3; ++i) le::putF32(b, 156 + 4 * i, p.dose_coef[i]);
    le::put16(b, 168, p.stab_period);
    le::put16(b, 170, p.stab_timeout);
    le::put16(b, 172, p.stab_expire);
    le::putF32(b, 176, p.stab_temp_expire);
    le::put16(b, 180, p.xtal_type);
    le::putF32(b, 184, p.therm_a);
    le::putF32(b, 188, p.therm_b);
    return b;
}

void vn20SetStatus(Instrument &in, const Vn20Status &s)
{
    Bytes &b = deviceFiles(in).files["run/status"];
    // Growing the file keeps what it already holds, so the counters at 0, 20 and 24, which this
    // function does not write, survive a change of status.
    b.resize(88);
    le::put32(b, 28, s.stab_flags);
    putClock(b, s.clock);
    le::put32(b, 60, s.lut_checksum);
    le::put16(b, 64, s.stab_next);
    le::put16(b, 66, s.stab_acc);
    le::put16(b, 68, s.stab_expired);
    le::putF32(b, 72, s.temperature);
}

Bytes vn20LogEntry(const Vn20LogEntry &e)
{
    Bytes b(2136, 0);
    le::put32(b, 0, e.id);
    le::put16(b, 16, e.year);
    b[18] = e.month;
    b[19] = e.day;
    b[20] = e.hour;
    b[21] = e.minute;
    b[22] = e.second;
    le::putF32(b, 24, e.temperature);
    le::put16(b, 28, e.hv_before);
    le::put16(b, 30, uint16_t(e.gain_before));
    le::put16(b, 32, uint16_t(e.offset_before));
    le::put16(b, 34, e.hv_after);
    le::put16(b, 36, uint16_t(e.gain_after));
    le::put16(b, 38, uint16_t(e.offset_after));
    le::put16(b, 40, uint16_t(e.result));
    le::put16(b, 42, e.pattern);
    le::putF32(b, 44, e.peak_pos);
    le::putF32(b, 48, e.sel_peak_pos);
    std::vector<uint32_t> counts = e.counts;
    if (counts.empty() && e.channels > 0) {
        // The check source's Cs-137 where the stabilisation found it, for the entry's live time.
        EnergyScale scale;
        // Puts Cs-137 on the entry's own peak position: 110.25 gives 6.0 keV a channel. A position
        // of 1 or less falls back to 6 keV, which also avoids dividing by zero.
        scale.a1 = e.peak_pos > 1 ? 661.7 / e.peak_pos : 6.0;
        counts = detectorSpectrum(cesiumSource(60), scale, e.channels, e.live / 1e6, e.id);
        // Clamped before the total is formed, so the total matches the 16-bit counts that are
        // written.
        if (e.width == 2)
            for (uint32_t &c : counts) c = std::min<uint32_t>(c, 0xffff);
    }
    uint32_t total = e.total;
    // A total of zero means "add up the counts"; a given one is written as it is, even if it
    // disagrees with them.
    if (!total)
        for (uint32_t c : counts) total += c;
    le::put32(b, 52, total);
    le::put32(b, 60, e.live);
    le::put32(b, 64, e.real);
    le::put32(b, 68, e.sequence);
    le::put16(b, 76, e.channels);
    le::put16(b, 78, e.width);
    const size_t w = e.width == 2 ? 2 : 4;
    // After the 84-byte head there is room for 2052 bytes, which is 1026 counts of 16 bits or 513
    // of 32. A count that would cross the end is not written.
    for (size_t i = 0; i < counts.size() && 84 + w * (i + 1) <= b.size(); ++i) {
        if (w == 2)
            le::put16(b, 84 + 2 * i, uint16_t(counts[i]));
        else
            le::put32(b, 84 + 4 * i, counts[i]);
    }
    return b;
}

Vn20State &vn20State(Instrument &in) { return in.state<Vn20State>(); }

void installVn20(Instrument &in)
{
    DeviceFiles &fs = deviceFiles(in);
    Vn20State &s = vn20State(in);
    s.installed = true;
    fs.files["etc/params"] = vn20Params(Vn20Params());
    fs.files["etc/mca_params"] = vn20McaParams(Vn20Mca());
    vn20SetStatus(in, Vn20Status());
    // The table arrives in 256-byte parts at their offsets; an erase clears it.
    fs.writers["etc/lut"] = [](Instrument &inst, uint32_t offset, uint32_t length, const Bytes &data) {
        Bytes &lut = deviceFiles(inst).files["etc/lut"];
        lut.resize(kLutEntries * 2, 0);
        // The sum is made in 64 bits so that a large offset cannot wrap back into range. A refused
        // part leaves the stored entries as they were.
        if (uint64_t(offset) + length > lut.size() || data.size() < length) return -2;
        std::copy(data.begin(), data.begin() + length, lut.begin() + offset);
        return 0;
    };
    fs.writers["run/stab"] = [](Instrument &inst, uint32_t, uint32_t, const Bytes &data) {
        DeviceFiles &files = deviceFiles(inst);
        Vn20State &st = vn20State(inst);
        // The old value is read before the file is replaced, because a pad change depends on the
        // step from one to the other.
        const uint32_t before = le::get32(files.files["run/stab"], 0), now = le::get32(data, 0);
        files.files["run/stab"] = data;
        // Only the change to 2 takes the next pad; writing 2 again keeps the current one. Writes
        // of 1, 2, 2, 1, 2 give pads -1, 0, 0, -1, 1, and the fifth measurement starts again at
        // pad 0.
        if (st.pads_follow_rows && now == kStabSuppressed && before != kStabSuppressed)
            st.pad = st.pads_measured++ % 4;
        else if (st.pads_follow_rows && now != kStabSuppressed)
            st.pad = -1;
        return int(files.commit_result);
    };
    fs.writers["etc/lut_erase"] = [](Instrument &inst, uint32_t, uint32_t, const Bytes &data) {
        if (data.size() != 4) return -2;
        Bytes &lut = deviceFiles(inst).files["etc/lut"];
        lut.resize(kLutEntries * 2, 0);
        // Each erase clears one 2048-byte sector, numbered by the value written.
        const uint32_t sector = le::get32(data, 0);
        // Checked before the multiplication below: 64 * 2048 is the whole table, so sector 63 ends
        // exactly at its last byte.
        if (sector >= 64) return -2;
        std::fill(lut.begin() + sector * 2048, lut.begin() + (sector + 1) * 2048, uint8_t(0));
        return 0;
    };
    // Last, because drawing reads the analyser settings stored above.
    drawSpectra(in);
}

// The gain is the detector's own, times the voltage ratio raised to an exponent, times Gain with
// 8192 as 1.0. With the defaults 661.7 keV lies at 220.6 * 0.96 = 211.7; raising Gain to 8533
// brings it to 220.6, and raising the voltage to 705 moves it up by about 5 %.
double vn20RawChannel(const Instrument &cin, double keV)
{
    Instrument &in = const_cast<Instrument &>(cin);
    const Vn20State &s = vn20State(in);
    const Vn20Mca m = vn20McaOf(deviceFiles(in).files["etc/mca_params"]);
    // The exponent is stored in thousandths, 7400 being 7.4; a stored zero uses the same 7.4.
    const double exponent = m.hv_exp ? m.hv_exp / 1000.0 : 7.4;
    const double g = s.detector_gain * std::pow(double(m.hv) / s.hv0, exponent) * double(m.gain) / 8192.0;
    // The offset counts in 64ths of a raw channel and is added after the gain, so it shifts all
    // lines equally.
    return keV / 3.0 * g + double(m.offset) / 64.0;
}

std::vector<int16_t> vn20Lut(Instrument &in)
{
    const Bytes &lut = deviceFiles(in).files["etc/lut"];
    std::vector<int16_t> out(kLutEntries, 0);
    // Stops at the last whole entry, so a missing or short file reads as zeros from there on.
    for (size_t i = 0; i < kLutEntries && 2 * i + 1 < lut.size(); ++i) out[i] = int16_t(le::get16(lut, 2 * i));
    return out;
}

void stepVn20(Simulator &sim, int seconds)
{
    for (int n = 0; n < seconds; ++n) {
        // The files are complete before the event below is pushed, so a console that reads them on
        // the event finds the new second.
        sim.withInstrument([](Instrument &in) {
            Vn20State &s = vn20State(in);
            if (!s.installed) installVn20(in);
            ++s.seconds;
            drawSpectra(in);
            Bytes &st = deviceFiles(in).files["run/status"];
            st.resize(88);
            // The time is the base clock of p3State plus the seconds stepped so far. A clock set
            // through vn20SetStatus is therefore replaced at the next step.
            putClock(st, clockAfter(p3State(in).clock, s.seconds));
            // Raises the counters at 0 and 20 by one and passes the one at 24 on unchanged.
            p10SetCounters(in, le::get32(st, 0) + 1, le::get32(st, 20) + 1, le::get32(st, 24));
        });
        sim.pushEvent(9405, statusInfo(88));
    }
}

} // namespace orvsim
