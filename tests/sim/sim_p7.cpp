/*
 * Answers the commands of device type 6 out of P7Records and builds the byte records that go into
 * it. The builders start from a fixed pattern and put the known fields at their offsets, so bytes
 * without a field still hold recognisable values. A measurement is started and stopped by 8306,
 * which sets the measuring flag; the ticker calls stepP7, which sends a spectrum for each step as
 * long as the flag is set. The second byte of the 8304 record decides which detector's spectrum
 * goes out. The sample records replace the constructor's patterns with plausible values.
 */
#include "tests/sim/sim_p7.h"

#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace orvsim {

P7Records &p7State(Instrument &in) { return in.state<P7Records>(); }

Bytes p7McaRecord(uint8_t flags, uint8_t adc)
{
    Bytes b = pattern(40, 103);
    b[0] = flags;
    b[1] = adc;
    return b;
}

// Extends the two-argument form. The fields fill bytes 0 to 11, the same 12 bytes that are given
// for 8305 below; bytes 12 to 39 keep the pattern.
Bytes p7McaRecord(const P7McaFields &f)
{
    Bytes b = p7McaRecord(f.flags, f.adc);
    b[2] = f.gain1;
    b[3] = f.gain2;
    put16(b, 4, f.lld1);
    put16(b, 6, f.lld2);
    put16(b, 8, f.uld1);
    put16(b, 10, f.uld2);
    return b;
}

// The last field is byte 61, which matches the 62 bytes given for 8302 below. Bytes 4 to 15, 31,
// 41 to 43 and everything from 62 on have no field and keep the pattern.
Bytes p7Params(const P7ParamFields &f)
{
    Bytes b = pattern(100, 101);
    b[0] = f.use_lp;
    b[1] = f.batt_rechargable;
    put16(b, 2, f.batt_capacity);
    put32(b, 16, f.meas_time);
    put32(b, 20, f.test_time);
    put32(b, 24, f.probe_time);
    b[28] = f.contrast;
    b[29] = f.profile_num;
    b[30] = f.point_num;
    putf(b, 32, f.cal_bg);
    putf(b, 36, f.cal_res);
    b[40] = f.user_login;
    put32(b, 44, f.test_a_min);
    put32(b, 48, f.test_a_max);
    put32(b, 52, f.test_b_min);
    put32(b, 56, f.test_b_max);
    b[60] = f.language_id;
    b[61] = f.units;
    return b;
}

Bytes p7MeasEntry(const P7Entry &e)
{
    // 36 bytes of head and 8 profiles of 100 points at 4 bytes each make 3236. The grid is always
    // full size, however few values are given.
    Bytes b = pattern(3236, 105);
    put32(b, 0, e.id);
    const Bytes user = text(e.user.c_str(), 8), meas = text(e.meas.c_str(), 8);
    std::copy(user.begin(), user.end(), b.begin() + 4);
    std::copy(meas.begin(), meas.end(), b.begin() + 12);
    put16(b, 20, e.year);
    b[22] = e.month;
    b[23] = e.day;
    b[24] = e.hour;
    b[25] = e.minute;
    b[26] = e.second;
    b[30] = e.units;
    const size_t points = e.profiles.empty() ? 0 : e.profiles[0].size();
    // An explicit number wins over the size of the profiles, so an entry can announce counts that
    // differ from the values it holds. Without one, the point count comes from the first profile
    // alone, even if others are longer.
    b[32] = uint8_t(e.profile_num >= 0 ? e.profile_num : int(e.profiles.size()));
    b[33] = uint8_t(e.point_num >= 0 ? e.point_num : int(points));
    for (size_t p = 0; p < 8; ++p)
        for (size_t k = 0; k < 100; ++k) {
            // Profiles past the eighth and points past the hundredth are dropped without an error.
            // Point 2 of profile 1 lands at 36 + 4 * 102 = 444.
            const bool given = p < e.profiles.size() && k < e.profiles[p].size();
            put32(b, 36 + 4 * (p * 100 + k), given ? uint32_t(e.profiles[p][k]) : 6666666u);
        }
    return b;
}

// Bytes 0 to 3 and those from 32 on have no field here and keep the pattern.
Bytes p7Status(const P7StatusValues &s)
{
    Bytes b = pattern(1056, 102);
    put32(b, 4, s.msd_size);
    put32(b, 8, s.charger);
    putf(b, 12, s.temperature);
    putf(b, 16, s.voltage);
    putf(b, 20, s.current);
    putf(b, 24, s.charge);
    putf(b, 28, s.battery_gauge);
    return b;
}

int stepP7(Simulator &sim, int steps)
{
    int sent = 0;
    for (int i = 0; i < steps; ++i) {
        // A fresh, empty event for each step: it stays empty when the instrument is not measuring,
        // and that is what ends the loop below.
        Bytes event;
        sim.withInstrument([&](Instrument &in) {
            P7Records &s = in.state<P7Records>();
            if (!s.measuring) return;
            ++s.steps;
            // Both detectors count; the spectrum is the chosen one's, 511 of its 512 channels.
            const std::vector<uint32_t> a = detectorSecond(s.detector_a, DetectorPlacement(), 512, 2 * s.steps);
            // The last argument differs for every call: step 1 uses 2 for detector A and 3 for B,
            // step 2 uses 4 and 5. With equal arguments the two detectors would not be told apart
            // by it.
            const std::vector<uint32_t> b = detectorSecond(s.detector_b, DetectorPlacement(), 512, 2 * s.steps + 1);
            uint32_t total_a = 0, total_b = 0;
            for (size_t c = 0; c < 512; ++c) {
                total_a += a[c];
                total_b += b[c];
            }
            const Bytes &mca = s.replies[8304];
            // A missing or one-byte record counts as detector 0. Any non-zero value selects B for
            // the counts, while the event carries the value itself.
            const uint32_t adc = mca.size() > 1 ? mca[1] : 0;
            event = p7SpectrumEvent(total_a, total_b, adc, 0);
            // Replaces the rising counts that p7SpectrumEvent has just written. The totals cover
            // all 512 channels, so they can exceed the sum of the 511 counts sent.
            putCounts16(event, 12, std::vector<uint32_t>((adc ? b : a).begin(), (adc ? b : a).begin() + 511));
        });
        if (event.empty()) break;
        sim.pushEvent(8350, std::move(event));
        ++sent;
    }
    return sent;
}

Bytes p7SpectrumEvent(uint32_t total1, uint32_t total2, uint32_t adc, uint16_t base)
{
    Bytes b = pattern(1036, 111);
    put32(b, 0, total1);
    put32(b, 4, total2);
    put32(b, 8, adc);
    // 511 counts from byte 12 end at byte 1033; the last two bytes keep the pattern. Counts wrap
    // at 16 bits, so with base 65535 the second one is 0.
    for (int i = 0; i < 511; ++i) put16(b, 12 + 2 * size_t(i), uint16_t(base + i));
    return b;
}

P7Records::P7Records()
{
    // A weak Cs-137 source over the natural background; detector B the larger crystal.
    detector_a.lines = {{662, 40}, {1460.8, 6}, {2614.5, 2}};
    detector_a.background = 2.5;
    detector_a.floor = 0.15;
    // Copied only after detector_a is complete, then scaled: the 662 line goes from 40 to 48 and
    // the background from 2.5 to 3, while the floor stays the same.
    detector_b = detector_a;
    for (DetectorLine &l : detector_b.lines) l.rate *= 1.2;
    detector_b.background *= 1.2;
    replies[8301] = pattern(100, 101);  // less than the console's 1088
    replies[8303] = pattern(1056, 102);
    replies[8304] = pattern(40, 103);
    replies[8311] = pattern(1053, 104);
    for (uint32_t i = 0; i < 3; ++i) {
        Bytes e = pattern(3236, uint8_t(105 + i));
        // The number and the two counts replace pattern bytes, giving entries 500 to 502; the
        // point values remain pattern.
        put32(e, 0, 500 + i);
        e[32] = 2;   // profiles
        e[33] = 5;   // points
        log.push_back(e);
    }
    spectrum = p7SpectrumEvent(1000, 2000, 1, 0);
}

namespace {

Generation p7({6}, [](CommandTable &t) {
    for (uint16_t code : {8301, 8303, 8304, 8311}) serve<P7Records>(t, code, 0);
    store<P7Records>(t, 8302, 8301, 62);
    store<P7Records>(t, 8305, 8304, 12);
    t.on(8306, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 1) return Reply::error(2);
        P7Records &s = in.state<P7Records>();
        // Any byte other than 1 stops the measurement. The step counter is not reset, so a later
        // measurement continues the sequence.
        s.measuring = r.payload[0] == 1;
        // An empty spectrum means no event at the start; the first one then comes from stepP7.
        if (s.measuring && !s.spectrum.empty()) in.pushEvent(8350, s.spectrum);
        return Reply::ok();
    });
    t.on(8308, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        P7Records &s = in.state<P7Records>();
        s.cleared = get32(r.payload, 0);
        s.clears.push_back(s.cleared);
        // Empties the log whatever the argument is, so 8309 reports a count of 0 afterwards.
        s.log.clear();
        return Reply::ok();
    });
    t.on(8309, [](Instrument &in, const Request &r) {
        if (!r.payload.empty()) return Reply::error(2);
        const P7Records &s = in.state<P7Records>();
        return Reply::ok(cat({le32(uint32_t(s.log.size())), le32(s.base)}));
    });
    t.on(8310, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 8) return Reply::error(2);
        const P7Records &s = in.state<P7Records>();
        uint32_t index = get32(r.payload, 0);
        // The caller must return the base it got from 8309. It is checked before the index, so a
        // wrong base answers 4 even when the index is out of range too.
        if (get32(r.payload, 4) != s.base) return Reply::error(4);
        if (index >= s.log.size()) return Reply::error(5);
        return Reply::ok(s.log[index]);
    });
    t.on(8313, [](Instrument &in, const Request &r) {
        return r.payload.empty() ? Reply::ok(le32(in.state<P7Records>().wp)) : Reply::error(2);
    });
    t.on(8314, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        in.state<P7Records>().wp = get32(r.payload, 0);
        return Reply::ok();
    });
    t.on(8312, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 8) return Reply::error(2);
        // Exactly 8 bytes, ended by a zero only when the name is shorter.
        std::string n(r.payload.begin(), r.payload.end());
        in.state<P7Records>().records.push_back(n.substr(0, n.find('\0')));
        return Reply::ok();
    });
});

// orvane-sim: a spectrum a second while measuring, parameters and a status worth
// reading and a few measurements in the log.
Ticker ticker({6}, 1000, [](Simulator &sim) { stepP7(sim); });

SampleRecords samples({6}, [](Instrument &in) {
    P7Records &s = in.state<P7Records>();
    s.replies[8301] = p7Params(P7ParamFields());
    s.replies[8304] = p7McaRecord(P7McaFields());
    s.replies[8303] = p7Status(P7StatusValues());
    s.spectrum.clear(); // the spectra are the detector's, a second each
    s.wp = 0;
    // Drops the constructor's three pattern entries, or the samples would follow them under
    // repeated numbers.
    s.log.clear();
    for (uint32_t i = 0; i < 4; ++i) {
        P7Entry e;
        e.id = 500 + i;
        e.user = i % 2 ? "SMITH" : "JONES";
        e.meas = "SITE" + std::to_string(i + 1);
        e.day = uint8_t(5 + i);
        e.profiles.assign(2 + i % 2, std::vector<int32_t>());
        // Even entries get 2 profiles, odd ones 3, each of 6 points. Entry 1, profile 1, point 2
        // is 100 + 20 + 1 - 20 = 101; the first points of profile 0 come out negative. Point 4 of
        // profile 1 gets the value p7MeasEntry uses for points not given.
        for (size_t p = 0; p < e.profiles.size(); ++p)
            for (int k = 0; k < 6; ++k)
                e.profiles[p].push_back(k == 4 && p == 1 ? 6666666 : int32_t(100 * p + 10 * k + i) - 20);
        s.log.push_back(p7MeasEntry(e));
    }
});

} // namespace

} // namespace orvsim
