#ifndef ORVANE_TESTS_SIM_SIM_VN20_H
#define ORVANE_TESTS_SIM_SIM_VN20_H

// A running VN-20 (device type 9) on the device files of sim_p10.h: realistic
// parameter records, a second-by-second timeline and live spectra drawn from a
// source whose lines sit where the analyser settings ("etc/mca_params": HV,
// Gain, Offset) put them, so that a stabilisation that corrects them converges.
//
//     sim.withInstrument([](orvsim::Instrument &in) { orvsim::installVn20(in); });
//     orvsim::stepVn20(sim);          // one second: counters, three spectra, event 9405/88
//     vn20State(in).pad = 2;           // the next seconds measure the Th pad
//
// Records are laid out here at their offsets (the console's structs are not
// used). orvane-sim installs the model for type 9 and steps it once a second.

#include "tests/sim/sim.h"
#include "tests/sim/sim_files.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orvsim {

// "etc/mca_params" (18 bytes).
struct Vn20Mca {
    uint16_t hv = 700;
    uint16_t lld = 30;
    uint16_t pud = 4000;
    int16_t offset = 0;
    int16_t gain = 8192;
    uint16_t pur_enable = 1;
    uint16_t stab_peak_pos = 22067; // hundredths of a channel
    uint16_t hv_exp = 7400;
    uint16_t reserved = 0xA55A;
};
Bytes vn20McaParams(const Vn20Mca &m);
Vn20Mca vn20McaOf(const Bytes &b);

// "etc/params" (192 bytes); the reserved bytes take `fill`.
struct Vn20Params {
    uint8_t use_lp = 1;
    uint16_t def_lld = 30, def_pud = 4000, def_hv = 700;
    int16_t def_gain = 8192, def_offset = 0;
    uint16_t def_pur_enable = 1, def_stab_peak_pos = 22067;
    std::array<float, 6> conc_rois = {{1370, 1570, 1660, 1860, 2410, 2810}};
    std::array<float, 3> dev_bg = {{12.5f, 3.25f, 1.75f}};
    std::array<float, 12> q_matrix = {{6.1f, 1.2f, 2.3f, 1.1f, 30.4f, 3.2f, 1.05f, 2.1f, 60.2f, 0.5f, 0.6f, 1.1f}};
    std::array<float, 4> corr_factor = {{1.0f, 1.0f, 1.0f, 1.0f}};
    std::array<float, 9> cal_vect = {{182932, -210063, -6437, -3986, 104426, -2144, -3314, -23087, 5966}};
    std::array<float, 3> dose_coef = {{13.078f, 5.675f, 2.494f}};
    uint16_t stab_period = 600, stab_timeout = 300, stab_expire = 3600;
    float stab_temp_expire = 2.5f;
    uint16_t xtal_type = 0;
    float therm_a = 1.25f, therm_b = 0.125f;
    uint8_t fill = 0;
};
Bytes vn20Params(const Vn20Params &p);

// "run/status" fields besides the three counters.
struct Vn20Status {
    uint32_t stab_flags = 9;
    std::array<int32_t, 6> clock = {{2024, 5, 17, 13, 45, 30}};
    uint32_t lut_checksum = 0x1a2b;
    uint16_t stab_next = 120, stab_acc = 30, stab_expired = 0;
    float temperature = 23.46f;
};
void vn20SetStatus(Instrument &in, const Vn20Status &s);

// One stabilisation-log entry as the instrument delivers it (2136 bytes); counts
// beyond what the bytes hold are left out, a channel count is written as given.
struct Vn20LogEntry {
    uint32_t id = 1;
    uint16_t year = 2024;
    uint8_t month = 5, day = 17, hour = 13, minute = 45, second = 30;
    float temperature = 21.5f;
    uint16_t hv_before = 700, hv_after = 700;
    int16_t gain_before = 8192, gain_after = 8192;
    int16_t offset_before = 0, offset_after = 0;
    int16_t result = 0;
    uint16_t pattern = 0;
    float peak_pos = 110.25f, sel_peak_pos = 110.5f;
    uint32_t total = 0, live = 590000000, real = 600000000, sequence = 0;
    uint16_t channels = 512;
    uint16_t width = 2;           // 2: 16-bit counts, else 32-bit
    std::vector<uint32_t> counts; // empty: a pattern over `channels` channels
};
Bytes vn20LogEntry(const Vn20LogEntry &e);

// The model's state.
struct Vn20State {
    bool installed = false;
    // -1: the check source (Cs-137 with its 32 keV line, Am-241); 0 to 3: the K,
    // U, Th and background pads.
    int pad = -1;
    // Each measurement the console starts with the stabilisation suppressed ("run/stab"
    // 2: an assay, a row of the pad calibration) is taken on the next pad, in the pad
    // calibration's row order K, U, Th, background; the stabilisation back on (1)
    // brings the check source back. Off: `pad` stays as set.
    bool pads_follow_rows = false;
    int pads_measured = 0;
    double detector_gain = 0.96; // at hv0 and Gain 1.0: where the lines sit
    double hv0 = 700;
    double fwhm662 = 7.5; // percent
    uint32_t seconds = 0;
    uint32_t sequence = 0;
    std::vector<double> carry_raw, carry_lin; // fractions kept for the next second
};
Vn20State &vn20State(Instrument &in);

// Records a VN-20 holds, writers that keep the look-up table ("etc/lut",
// "etc/lut_erase"), and the first spectra. A test may change any file after.
void installVn20(Instrument &in);

// Where the analyser puts a line of `keV` in the 1024-channel raw spectrum.
double vn20RawChannel(const Instrument &in, double keV);

// The look-up table the instrument holds (65536 entries, zero until written).
std::vector<int16_t> vn20Lut(Instrument &in);

// `seconds` seconds of the instrument's life: for each, the spectra of that
// second from the current settings, the status and spectrum counters bumped,
// the clock advanced and event 9405 with state 88 pushed.
void stepVn20(Simulator &sim, int seconds = 1);

} // namespace orvsim

#endif
