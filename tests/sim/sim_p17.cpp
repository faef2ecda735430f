/*
 * Plays the device type 17 probe: builders turn field values into byte records, and a command
 * table answers requests from the P17Records state of the instrument. A builder starts from a
 * patterned buffer and overwrites fixed offsets, so those offsets are the only link between a
 * field and its bytes. Command 8011 sets the measuring flag and 8012 clears it; while it is set,
 * stepP17 draws fresh counts into `run`, serialises it and pushes it as event 9000. The
 * constructor fills the state with patterned records, and the samples setup replaces the
 * parameters, the status and the logs with records built from field values.
 */
#include "tests/sim/sim_p17.h"

#include "tests/sim/sim_detector.h"
#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"

#include <algorithm>
#include <cmath>

namespace orvsim {

namespace {

// The sizes hang together: 168 header bytes and two blocks of 3780 make 7728, and a log entry is 8
// bytes longer. The constructor and the command table repeat some of them as literals, so a change
// here has to be made there too.
const size_t kLive = 7728, kEntry = 7736, kStab = 7584, kStatus = 264, kParams = 132;
const size_t kHeader = 168, kBlock = 3780;

void put8(Bytes &b, size_t at, uint8_t v)
{
    if (b.size() <= at) b.resize(at + 1);
    b[at] = v;
}

// A detector block at `at`: counts from byte 0, clock time at 3752, live time at 3756.
void putDetector(Bytes &b, size_t at, const P17Detector &d)
{
    // Writes 1024 channels whatever the vector's length: an empty `counts` gives zeros instead of
    // leftover pattern, and values past channel 1023 are dropped. Bytes 2048 to 3751 of the block
    // keep what the buffer held.
    for (size_t i = 0; i < 1024; ++i) put16(b, at + 2 * i, i < d.counts.size() ? d.counts[i] : 0);
    put32(b, at + 3752, d.clock);
    put32(b, at + 3756, d.live);
}

// The live header at `at` and the two detector blocks after it.
void putLive(Bytes &b, size_t at, const P17Live &l)
{
    // Offsets are relative to `at`, which lets the live record and the log entry share this
    // layout. Gaps such as bytes 16 to 19 are left as they were.
    put32(b, at + 0, l.id);
    put32(b, at + 4, l.group_id);
    putf(b, at + 8, l.battery_voltage);
    putf(b, at + 12, l.battery_capacity);
    put8(b, at + 20, l.dc_in);
    put8(b, at + 21, l.battery_charging);
    put8(b, at + 22, l.usb_connected);
    put8(b, at + 23, l.stabilized);
    putf(b, at + 44, l.meas_hv[0]);
    putf(b, at + 48, l.meas_hv[1]);
    put8(b, at + 60, l.hour);
    put8(b, at + 61, l.minute);
    put8(b, at + 62, l.second);
    put16(b, at + 64, l.year);
    put8(b, at + 66, l.month);
    put8(b, at + 67, l.day);
    put8(b, at + 68, l.gps_status);
    putd(b, at + 80, l.latitude);
    putd(b, at + 88, l.longitude);
    putf(b, at + 96, l.altitude);
    putf(b, at + 120, l.dose_rate);
    put32(b, at + 124, l.dose_unit);
    put8(b, at + 128, l.rf_online);
    // The cast keeps the two's complement bits, so the default of -67 is stored as byte 189.
    put8(b, at + 129, uint8_t(l.rf_rssi));
    put8(b, at + 130, l.rf_lqi);
    putf(b, at + 136, l.temperature);
    putf(b, at + 140, l.pressure);
    putf(b, at + 144, l.bar_altitude);
    putf(b, at + 148, l.fwhm[0]);
    putf(b, at + 152, l.fwhm[1]);
    put8(b, at + 158, l.logging);
    put32(b, at + 160, l.logging_time);
    putDetector(b, at + kHeader, l.det[0]);
    putDetector(b, at + kHeader + kBlock, l.det[1]);
}

// `seconds` of each detector (the second one the smaller crystal) before a Cs-137
// source, channel 220.6 of 1024, over the room's background.
std::vector<uint16_t> measuredCounts(int d, double seconds, uint32_t seed)
{
    std::vector<uint16_t> out;
    // The second detector counts for 0.8 of the time, so 58 seconds become 46.4. The clamp on the
    // next line is needed because the 16-bit cast alone would turn 65536 into 0.
    for (uint32_t c : detectorSpectrum(cesiumSource(d ? 60 : 80), EnergyScale(), 1024, seconds * (d ? 0.8 : 1.0), seed))
        out.push_back(uint16_t(std::min<uint32_t>(c, 0xffff)));
    return out;
}

// The seed is 2 * step + d, so step 3 uses 6 and 7 and neighbouring steps share none. Clock and
// live time become 1 whatever `seconds` is; a caller that draws a longer run must set them
// afterwards.
void drawRun(P17Live &l, uint32_t step, double seconds = 1)
{
    for (int d = 0; d < 2; ++d) {
        l.det[d].counts = measuredCounts(d, seconds, 2 * step + uint32_t(d));
        l.det[d].clock = 1;
        l.det[d].live = 1;
    }
    // For step 3725 the remainder by 11 is 7, giving a dose rate of 97, and the time fields read
    // minute 2, second 5.
    l.dose_rate = 90.0f + float(step % 11);
    l.second = uint8_t(step % 60);
    l.minute = uint8_t((step / 60) % 60);
}

} // namespace

Bytes p17LiveRecord(const P17Live &l)
{
    Bytes b = pattern(kLive, 160);
    putLive(b, 0, l);
    return b;
}

Bytes p17LogEntry(const P17Live &l)
{
    // The first 8 bytes stay patterned as the prefix, so fields lie 8 bytes further on than in a
    // live record and `id` lands at byte 8.
    Bytes b = pattern(kEntry, 144);
    putLive(b, 8, l);
    return b;
}

Bytes p17StabEntry(const P17Stab &s)
{
    Bytes b = pattern(kStab, 150);
    put32(b, 8, s.id);
    put16(b, 12, s.hour);
    put16(b, 14, s.minute);
    put16(b, 16, s.second);
    put16(b, 18, s.day);
    put16(b, 20, s.month);
    put16(b, 22, s.year);
    putf(b, 24, s.fwhm);
    put32(b, 28, uint32_t(s.result));
    put32(b, 32, uint32_t(s.pattern));
    putf(b, 36, s.sel_pp);
    putf(b, 40, s.found_pp);
    putf(b, 44, s.hv);
    putf(b, 48, s.gain);
    put16(b, 52, s.has_spectrum);
    // Counts are 32 bits wide here, against 16 in a detector block, and fill bytes 56 to 4151;
    // missing channels become 0.
    for (size_t i = 0; i < 1024; ++i) put32(b, 56 + 4 * i, i < s.counts.size() ? s.counts[i] : 0);
    put32(b, 7556, s.clock);
    put32(b, 7560, s.live);
    return b;
}

Bytes p17Status(const P17StatusValues &s)
{
    Bytes b = pattern(kStatus, 142);
    put32(b, 0, s.error);
    putf(b, 4, s.battery_voltage);
    putf(b, 8, s.battery_capacity);
    putf(b, 12, s.back_battery_voltage);
    for (size_t i = 0; i < 5; ++i) putf(b, 44 + 4 * i, s.pws[i]);
    put32(b, 64, uint32_t(s.fpga_cfg[0]));
    put32(b, 68, uint32_t(s.fpga_cfg[1]));
    put32(b, 72, uint32_t(s.gpp_status[0]));
    put32(b, 76, uint32_t(s.gpp_status[1]));
    putf(b, 80, s.high_voltage[0]);
    putf(b, 84, s.high_voltage[1]);
    put32(b, 96, uint32_t(s.stab_status[0]));
    put32(b, 100, uint32_t(s.stab_status[1]));
    put32(b, 104, uint32_t(s.logging));
    put32(b, 108, s.logging_time);
    return b;
}

Bytes p17Params(const P17ParamValues &p)
{
    Bytes b = pattern(kParams, 141);
    for (size_t d = 0; d < 2; ++d) {
        // The detector groups are 28 bytes apart, so the second gain lies at byte 32. Bytes 12 to
        // 15 of a group are not written.
        const size_t at = 28 * d;
        putf(b, at + 0, p.gpp[d].hv);
        putf(b, at + 4, p.gpp[d].gain);
        putf(b, at + 8, p.gpp[d].fwhm_cs137);
        put32(b, at + 16, p.gpp[d].lld);
        put32(b, at + 20, p.gpp[d].chred_m);
        put32(b, at + 24, p.gpp[d].chred_n);
    }
    put32(b, 56, p.BGStabExpire);
    put32(b, 60, p.BgStabPeriod);
    put32(b, 64, p.BgStabTimeout);
    put32(b, 72, p.GPSTime_SysTimeSync);
    put32(b, 76, uint32_t(p.GPSTime_TimeZone));
    put32(b, 100, p.DRDoseUnits);
    putf(b, 104, p.DRCalibK);
    putf(b, 108, p.DRCalibA);
    putf(b, 112, p.DRCalibB);
    putf(b, 116, p.DRCalibC);
    putf(b, 120, p.DROverloadDR);
    put32(b, 124, p.DispOrient);
    return b;
}

P17Records &p17State(Instrument &in) { return in.state<P17Records>(); }

// The measuring flag is read again on every step, so a stop that arrives between two steps ends
// the loop and the result can be less than `steps`.
int stepP17(Simulator &sim, int steps)
{
    int sent = 0;
    for (int i = 0; i < steps; ++i) {
        Bytes record;
        sim.withInstrument([&](Instrument &in) {
            P17Records &s = p17State(in);
            if (!s.measuring) return;
            // The id serves as the step number before it is incremented: a new probe sends id 1,
            // then 2. A later start does not reset it.
            drawRun(s.run, s.run.id);
            // The switch is a 32-bit word, so it is compared with 0 first; cast straight to a
            // byte, 256 would read as off.
            s.run.logging = uint8_t(s.logging != 0);
            record = p17LiveRecord(s.run);
            ++s.run.id;
        });
        // The record stays empty only if the callback returned early, that is, when the probe is
        // not measuring.
        if (record.empty()) break;
        sim.pushEvent(9000, std::move(record));
        ++sent;
    }
    return sent;
}

P17Records::P17Records()
{
    replies[8201] = pattern(132, 141);
    replies[8203] = pattern(264, 142);
    replies[8009] = le32(4711);
    replies[8027] = pattern(384, 143);
    // Ids 900 and 901 go to byte 8, where p17LogEntry puts them, so the two entries can be told
    // apart.
    for (uint32_t i = 0; i < 2; ++i) {
        Bytes e = pattern(7736, uint8_t(144 + i));
        put32(e, 8, 900 + i);
        spectra.push_back(e);
    }
    // Detector 0 gets one entry (id 700) and detector 1 gets two (710 and 711); with unequal
    // lengths, a mix-up of the two logs shows.
    for (int d = 0; d < 2; ++d)
        for (uint32_t i = 0; i < uint32_t(d + 1); ++i) {
            Bytes e = pattern(7584, uint8_t(150 + 10 * d + i));
            put32(e, 8, 700 + 10 * uint32_t(d) + i);
            stab[d].push_back(e);
        }
    live = pattern(7728, 160);
}

namespace {

Generation p17({17}, [](CommandTable &t) {
    for (uint16_t code : {8201, 8203, 8009}) serve<P17Records>(t, code, 0);
    store<P17Records>(t, 8202, 8201, 132);
    t.on(8012, [](Instrument &in, const Request &r) {
        if (!r.payload.empty()) return Reply::error(2);
        in.state<P17Records>().measuring = false;
        return Reply::ok();
    });
    t.on(8010, [](Instrument &, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        // Only the low byte of the word seeds the pattern, so requests 1 and 257 get the same
        // block.
        return Reply::ok(pattern(3780, uint8_t(get32(r.payload, 0))));
    });
    t.on(8027, [](Instrument &in, const Request &r) {
        return r.payload.size() == 4 ? Reply::ok(in.state<P17Records>().replies[8027]) : Reply::error(2);
    });
    // High voltage and gain per detector.
    for (uint16_t code : {8013, 8015})
        t.on(code, [code](Instrument &in, const Request &r) {
            // The length is tested first because the detector index can be read only from a
            // complete word; an index above 1 would run past the two-element arrays.
            if (r.payload.size() != 4 || get32(r.payload, 0) > 1) return Reply::error(2);
            P17Records &s = in.state<P17Records>();
            return Reply::ok(lef((code == 8013 ? s.hv : s.gain)[get32(r.payload, 0)]));
        });
    // `code` is captured by value because the loop variable is gone when a request arrives. Values
    // set here come back through 8013 and 8015 but not in live records, whose `meas_hv` comes from
    // `run`.
    for (uint16_t code : {8014, 8016})
        t.on(code, [code](Instrument &in, const Request &r) {
            if (r.payload.size() != 8 || get32(r.payload, 0) > 1) return Reply::error(2);
            P17Records &s = in.state<P17Records>();
            (code == 8014 ? s.hv : s.gain)[get32(r.payload, 0)] = getf(r.payload, 4);
            return Reply::ok();
        });
    t.on(8017, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        in.state<P17Records>().bgstab = get32(r.payload, 0);
        return Reply::ok();
    });
    t.on(8018, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        in.state<P17Records>().logging = get32(r.payload, 0);
        return Reply::ok();
    });
    t.on(8011, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        P17Records &s = in.state<P17Records>();
        s.measuring = true;
        // With `live` empty, the first record of the measurement comes from stepP17 instead.
        if (!s.live.empty()) in.pushEvent(9000, s.live);
        return Reply::ok();
    });
    t.on(8022, [](Instrument &in, const Request &r) {
        if (!r.payload.empty()) return Reply::error(2);
        const P17Records &s = in.state<P17Records>();
        // With the constructor's logs the five words are 1, 2, 0, 1 and 2.
        return Reply::ok(cat({le32(s.initialized), le32(uint32_t(s.spectra.size())), le32(0),
                              le32(uint32_t(s.stab[0].size())), le32(uint32_t(s.stab[1].size()))}));
    });
    t.on(8023, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 8 || get32(r.payload, 0) != 0) return Reply::error(2);
        const P17Records &s = in.state<P17Records>();
        uint32_t i = get32(r.payload, 4);
        // Error 5 means a well-formed request for an entry past the end, such as index 2 in a log
        // of two; error 2 is kept for malformed requests.
        return i < s.spectra.size() ? Reply::ok(s.spectra[i]) : Reply::error(5);
    });
    t.on(8024, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 8 || get32(r.payload, 0) > 1) return Reply::error(2);
        const auto &log = in.state<P17Records>().stab[get32(r.payload, 0)];
        uint32_t i = get32(r.payload, 4);
        return i < log.size() ? Reply::ok(log[i]) : Reply::error(5);
    });
    t.on(8025, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 8) return Reply::error(2);
        P17Records &s = in.state<P17Records>();
        // The request is noted before it is acted on, so a first word other than 1 or 2 is still
        // kept and acknowledged although it clears nothing.
        s.resets.push_back({get32(r.payload, 0), get32(r.payload, 4)});
        if (get32(r.payload, 0) == 1) s.spectra.clear();
        if (get32(r.payload, 0) == 2) s.stab[0].clear(), s.stab[1].clear();
        return Reply::ok();
    });
    t.on(8026, [](Instrument &, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        // The word chooses the reply length up to a cap: asking for 5000 bytes yields 4096.
        return Reply::ok(pattern(std::min<uint32_t>(get32(r.payload, 0), 4096), 161));
    });
});

// orvane-sim: a live record a second while measuring, and a few logged measurements
// and stabilisation runs to export.
Ticker ticker({17}, 1000, [](Simulator &sim) { stepP17(sim); });

SampleRecords samples({17}, [](Instrument &in) {
    P17Records &s = p17State(in);
    s.replies[8201] = p17Params(P17ParamValues());
    s.replies[8203] = p17Status(P17StatusValues());
    // Without this, a start would push the constructor's patterned payload ahead of the drawn
    // records.
    s.live.clear();
    s.spectra.clear();
    for (uint32_t i = 0; i < 6; ++i) {
        P17Live l;
        // Must come before the clock and live times are assigned below, since drawRun sets both to
        // 1.
        drawRun(l, i, 58);
        l.id = 17 + i;
        // Integer division puts three measurements in a group: ids 17 to 19 in group 3, 20 to 22
        // in group 4.
        l.group_id = 3 + i / 3;
        l.det[0].clock = l.det[1].clock = 60;
        l.det[0].live = l.det[1].live = 58;
        s.spectra.push_back(p17LogEntry(l));
    }
    for (int d = 0; d < 2; ++d) {
        s.stab[d].clear();
        for (uint32_t i = 0; i < 3; ++i) {
            P17Stab st;
            st.id = 12345 + i + 100 * uint32_t(d);
            // The three runs carry results -1, 0 and 1; the middle one has its spectrum flag
            // clear, with counts filled like the others.
            st.result = int32_t(i) - 1;
            st.pattern = int32_t(12 + i);
            st.has_spectrum = uint16_t(i != 1);
            // Both detectors use seeds 100 to 102 but differ in source and counting time. Counts
            // stay within 65535 even though the stabilisation entry has room for 32 bits.
            const std::vector<uint16_t> c = measuredCounts(d, 120, 100 + i);
            st.counts.assign(c.begin(), c.end());
            s.stab[d].push_back(p17StabEntry(st));
        }
    }
});

} // namespace

} // namespace orvsim
