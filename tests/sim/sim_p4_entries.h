#ifndef ORVANE_TESTS_SIM_SIM_P4_ENTRIES_H
#define ORVANE_TESTS_SIM_SIM_P4_ENTRIES_H

// BW-3x records built from field values, laid out at the instrument's offsets
// byte by byte (independent of the console's structs): the stored log entries
// (stabilisation, survey, assay, identification with its spectrum part), the
// flash log layout and the spectrometer board's parameter blocks. Bytes no
// field names keep `fill`, so that a console reading a reserved byte shows.
//
//     orvsim::P4StabFields f;
//     f.id = 12; f.temperature = 235; f.result = 0;
//     sim.withInstrument([&](orvsim::Instrument &in) {
//         in.state<orvsim::P4Records>().logs["stab"].entries = {orvsim::p4StabEntry(f)};
//     });

#include "tests/sim/sim.h"

#include <array>
#include <string>
#include <vector>

namespace orvsim {

struct P4Date {
    uint16_t year = 2024;
    uint8_t month = 5, day = 17, hour = 13, minute = 45, second = 30;
};

// The position as stored: flags, then the latitude word, then the longitude
// word (whole degrees x 100 + minutes in bits 0-16, ten-thousandths of a
// minute in bits 17-30), then the altitude in metres.
struct P4Position {
    uint32_t flags = 0;  // 0x80 north, 0x100 east, bits 11-15 satellites
    uint32_t latitude = 0;
    uint32_t longitude = 0;
    uint32_t altitude = 0;
};

struct P4StabFields {
    uint32_t id = 1;
    P4Date date;
    int32_t temperature = 235;  // tenths of a degree
    uint16_t high_voltage = 700, gain = 1000, offset = 10;
    float found = 220.5f, selected = 221.25f;
    uint8_t result = 0;
    uint16_t pattern = 0x0018;
    int32_t has_spectrum = 1;
    uint32_t live_ms = 119999, clock_ms = 120500;
    float a0 = 0.5f, a1 = 3.0f, a2 = 0.001f, fwhm = 812;  // FWHM in hundredths
    std::vector<uint16_t> counts;  // up to 1024; missing channels are i % 97
    uint8_t fill = 0xA5;
};

struct P4SurveyFields {
    uint32_t id = 1;
    P4Date date;
    int32_t temperature = 215;
    P4Position position;
    uint8_t num_samples = 3;
    uint8_t scan_period = 2;
    uint16_t group_id = 1;
    std::vector<uint16_t> samples = {5, 17, 250};  // up to 120
    uint8_t fill = 0xA5;
};

struct P4AssayFields {
    uint32_t id = 1;
    P4Date date;
    int32_t temperature = 22;
    uint16_t high_voltage = 710, adc_gain = 1200, adc_offset = 30;
    uint32_t meas_time = 120, live_ms = 118000, clock_ms = 120000;
    std::array<float, 4> conc = {{10.5f, 1.2f, 2.3f, 8.0f}};  // total, K, U, Th
    std::array<float, 4> cpm = {{1500.f, 120.f, 80.f, 60.f}};
    P4Position position;
    float a0 = 0.25f, a1 = 3.0f, a2 = 0.0f, fwhm = 750;
    uint32_t highlight = 0;
    float dose = 12.5f;
    uint8_t dose_unit = 1;
    uint8_t stabilized = 1;
    std::array<float, 15> C = {};
    std::array<uint16_t, 6> roi = {{400, 450, 580, 620, 860, 900}};  // K, U, Th low/high
    std::vector<uint16_t> counts;
    uint8_t fill = 0xA5;
};

struct P4IdentPeak {
    float channel = 220, amplitude = 1000, energy = 661.7f, area = 5000, fwhm = 15;
    uint16_t left = 200, right = 240;
    float bg_a0 = 10, bg_a1 = -0.01f;
    int8_t flags = 0;
};

struct P4IdentNuclide {
    int32_t code = 0;
    float area = 5000, amount = 1;
    std::vector<uint8_t> peaks;  // up to 25 indices; the rest 255
};

struct P4IdentFields {
    uint32_t id = 1;
    P4Date date;
    P4Position position;
    uint8_t stabilized = 1;
    int32_t num_peaks = -1;     // -1: peaks.size()
    int32_t num_nuclides = -1;  // -1: nuclides.size()
    std::vector<P4IdentPeak> peaks;
    std::vector<P4IdentNuclide> nuclides;
    float dose = 95.5f;
    uint8_t dose_unit = 0;
    uint16_t neutrons = 3;
    uint8_t fill = 0xA5;
};

// The spectrum part of an identification (and an entry of the spectrum logs).
struct P4SpectFields {
    int32_t temperature = -5;
    uint16_t high_voltage = 705, adc_gain = 1100, adc_offset = 25;
    uint32_t meas_time = 60, live_ms = 59000, clock_ms = 60000;
    float a0 = 0, a1 = 3.0f, a2 = 0, fwhm = 700;
    std::vector<uint16_t> counts;
    uint8_t fill = 0xA5;
};

Bytes p4StabEntry(const P4StabFields &f);
Bytes p4SurveyEntry(const P4SurveyFields &f);
Bytes p4AssayEntry(const P4AssayFields &f);
Bytes p4IdentEntry(const P4IdentFields &f);
Bytes p4SpectEntry(const P4SpectFields &f);

// One descriptor of the flash log layout.
struct P4LogDescriptor {
    uint16_t type = 1, record_size = 52, flags = 0x2, sectors = 3;
};
// The 96-byte log list; `count` is the descriptor count word (-1: descriptors.size()).
Bytes p4LogList(uint32_t sectors, uint32_t available, uint32_t sector_size,
                const std::vector<P4LogDescriptor> &descriptors, long long count = -1);

// One 64-byte block of the spectrometer board's parameter record: the text and
// the 16-bit values at 20 to 48 (LLDiscr, PotHV, OffsetADC0, GainADC0, nch,
// ppCs137, fwhmCs137, OffsetADC1, GainADC1, chsumLUT, calOffsetADC0,
// calGainADC0, NeutronLLdiscr, calOffsetADC1, calGainADC1).
struct P2BlockFields {
    std::string text = "BW35-SLAVE-V2A1B2";
    uint8_t flags = 0x12, oscillator = 7;
    std::array<uint16_t, 15> words = {{1000, 800, 2048, 4000, 1024, 22050, 712, 2040, 4010, 0x6001, 2050, 4090,
                                       300, 2060, 4080}};
    uint8_t fill = 0xA5;
};
Bytes p2ParamBlock(const P2BlockFields &f);

// A BW-3x as the console first meets it: its model revision word, standby or
// not, the slave board's two blocks, and a master parameter record of `fill`
// bytes but for the dose calibrations (floats at 332, 416 and 420).
struct Bw3xSetup {
    uint32_t revision = 0x00010101;  // BW-35 with a Geiger-Mueller counter, CPU revision B
    bool standby = true;
    P2BlockFields defaults;
    P2BlockFields actual;
    float dose_calib = 2.5f;
    float gm_dose_calib = 1.5f;
    float gm_dead_time = 0.0001f;
    uint8_t fill = 0xA5;
};
void installBw3x(Instrument &in, const Bw3xSetup &s = Bw3xSetup());

} // namespace orvsim

#endif
