#ifndef ORVANE_TESTS_SIM_SIM_P1_H
#define ORVANE_TESTS_SIM_SIM_P1_H

// The BW-21 generation (device type 1): its readings, the 44-byte parameter block
// and a spectrum event that a measurement start pushes. Change them with
//     sim.withInstrument([](orvsim::Instrument &in) { in.state<orvsim::P1Records>().replies[1013][20] = 7; });
// While it measures, stepP1 sends a second of the detector (256 channels) whose
// gain follows the high-voltage potentiometer (1108, read back by 1109).

#include "tests/sim/sim_detector.h"
#include "tests/sim/sim_records.h"

namespace orvsim {

struct P1Records : RecordStore {
    P1Records();
    Bytes spectrum;         // payload of the 2020 event sent after a start (1019); none when empty
    bool measuring = false; // between a start (1019) and a stop (1026)
    uint32_t sequence = 0;  // of the spectra stepP1 sends
    Detector detector;
    uint16_t hv_reference = 1000; // the potentiometer setting of the detector's nominal gain
};

// Where the potentiometer puts the detector's lines now.
DetectorPlacement p1Placement(const P1Records &s);

// One second of a running measurement: a 256-channel spectrum event of the
// detector while measuring. Returns the events sent.
int stepP1(Simulator &sim);

// The 44-byte parameter block from field values at their offsets; the bytes no
// field names keep the pattern of the default block.
struct P1ParamFields {
    uint8_t flags = 0x0E; // buzzer, backlight and button beep on, high loudness off
    uint8_t gain_adc = 128, offset_adc = 12, alarm_gamma = 2, lld = 14;
    uint16_t pot_hv = 1000; // the high-voltage potentiometer
    uint16_t pp_cs = 551;   // Cs-137 peak position, tenths of a channel (55.1 of 256)
    uint16_t fwhm_cs = 71;  // FWHM at Cs-137, tenths of a percent
};
Bytes p1ParamBlock(const P1ParamFields &f);

// A 552-byte spectrum event payload: counts[i] = base + i (16-bit).
Bytes p1SpectrumEvent(uint32_t sequence, uint32_t live, uint32_t clock, uint32_t total, uint16_t base);

} // namespace orvsim

#endif
