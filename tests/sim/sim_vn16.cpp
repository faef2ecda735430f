/*
 * Registers a run profile, a one-second ticker and a sample filler for device types 15 and 21 at
 * static initialisation. As a run is stepped, the profile's callbacks supply its status, counter
 * and result data, while the filler installs the records through installVn16Tab. The two meet in
 * record 8203, which statusWith takes as its base.
 */
#include "tests/sim/sim_vn16.h"

#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_samples.h"
#include "tests/sim/sim_ticker.h"

namespace orvsim {

namespace {

const size_t kStatus = 200, kBgStabAt = 102;
const int32_t kCs137 = 55 | (137 << 8) | (1 << 17);

// Works on a copy of record 8203, so an installed status keeps its other fields and the stored
// bytes are not changed here. If the record has another size, as when none was installed, a
// default status takes its place before the word at 102 is written.
Bytes statusWith(Instrument &in, int32_t bgStab)
{
    Bytes status = handheldState(in).records[8203];
    if (status.size() != kStatus) status = vn16::status(vn16::Status());
    putU32(status, kBgStabAt, uint32_t(bgStab));
    return status;
}

Bytes total(int32_t first, int32_t second, int32_t) { return vn16::totalEvent(first, second); }

StepEvents finished(Instrument &, int kind)
{
    switch (kind) {
    case 3: return {{10014, vn16::assayResults(vn16AssayResult())}};
    case 6: return {{10009, vn16::identifyResults(vn16IdentifyResult())}};
    case 2: return {{10015, le32(1)}}; // stabilised
    default: return {};
    }
}

// The initialiser is run for its side effect; the bool only gives it a static object to belong to.
[[maybe_unused]] const bool registered = [] {
    RunProfile p;
    p.status = statusWith;
    p.total = total;
    p.finished = finished;
    p.assay_samples = 120;
    p.identify_samples = 60;
    p.stab_samples = 60;
    setRunProfile(15, p);
    setRunProfile(21, p);
    return true;
}();

// orvane-sim: one step a second.
Ticker ticker({15, 21}, 1000, [](Simulator &sim) { stepHz8(sim); });

SampleRecords samples({15, 21}, [](Instrument &in) {
    Vn16TabSetup s;
    s.vn17 = in.deviceType() == 21;
    installVn16Tab(in, s);
});

} // namespace

Bytes vn16TabParams(const Vn16TabSetup &s)
{
    vn16::TabParams t;
    t.detector = 0;
    t.identification = true;
    t.hv = s.hv;
    t.gain = s.gain;
    t.fwhm = s.fwhm;
    t.method = s.method;
    Bytes b = vn16::tabParams(t);
    // These writes overwrite the encoded record by byte offset, so they must come after tabParams.
    putU32(b, 0, 60);   // identification time, s
    putU16(b, 4, 1);    // Sv
    putU32(b, 16, 13);  // UTC+1
    putU32(b, 20, 0);   // the default nuclide library
    putU32(b, 24, 0);   // no one-second spectra stored
    putU32(b, 122, 10); // background constant, min
    putU16(b, 126, 30); // background acquired for 30 s
    putU16(b, 128, 1);  // floating background
    putU32(b, 186, 3000);
    const float a3[3] = {5, 20, 8};
    // Fills offsets 190, 194 and 198, ending where the write at 202 begins.
    for (size_t i = 0; i < 3; ++i) putf(b, 190 + 4 * i, a3[i]);
    putf(b, 202, 50); // pulse grabber amplitudes
    putf(b, 206, 1200);
    putU32(b, 210, 50);
    putU32(b, 318, 1); // calibration date checked every year
    putU32(b, 322, 365u * 86400u);
    putf(b, 334, 1250.5f);
    putf(b, 338, 1000.0f); // the dose-rate etalon: 1 µSv/h
    putU16(b, 342, 1);
    putU32(b, 490, s.vn17 ? 1 : 0);
    putU32(b, 494, 60);
    return b;
}

void installVn16Tab(Instrument &in, const Vn16TabSetup &s)
{
    HandheldState &h = handheldState(in);
    h.records[8201] = vn16TabParams(s);
    vn16::Status st;
    st.hv = s.hv - 0.3f;
    st.gain = s.gain;
    st.gps = 2;
    st.gpsTime = 1710408413;
    h.records[8203] = vn16::status(st);
    h.records[8001] = vn16::versions(s.vn17 ? "VN17 1.12" : "VN16 1.12");
    // Room and records by kind: identifications, surveys, stabilisations, -, logs,
    // assays, -, calibrations.
    h.records[8319] =
        vn16::memoryUsage({{500, 3}, {10000, 3}, {200, 3}, {0, 0}, {2000, 3}, {500, 3}, {0, 0}, {200, 3}});
}

// Event 10014 encodes this same fixed value, so a test can compare what a console decoded with it.
vn16::Assay vn16AssayResult()
{
    vn16::Assay a;
    a.method = "Soil";
    a.components = {{"K", "%", 1.62f, 0.21f, 0}, {"U", "ppm", 2.4f, 0.0f, 1}, {"Th", "ppm", 9.1f, 0.8f, 0}};
    return a;
}

vn16::Identify vn16IdentifyResult()
{
    vn16::Identify r;
    // The 661.7 matches the Cs-137 gamma line in keV, so the peak agrees with the one nuclide
    // listed.
    r.peaks = {{220.4f, 880.0f, 661.7f, 15230.0f, 16.3f, 7.4f, 200, 240, 42.0f, -0.05f}};
    r.nuclides = {kCs137};
    r.activities = {3.7e4f};
    return r;
}

} // namespace orvsim
