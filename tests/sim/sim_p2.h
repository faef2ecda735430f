#ifndef ORVANE_TESTS_SIM_SIM_P2_H
#define ORVANE_TESTS_SIM_SIM_P2_H

// The spectrometer board of the VN-12 and the BW-3x (device types 2 and 4): its
// registers and readings, the 128-byte parameter record, the look-up-table blocks it
// was sent, and the spectrum event (and, when set, the Geiger-Mueller event) that a
// measurement start pushes. While it measures, stepP2 sends a second of the
// detector (tests/sim/sim_detector.h) placed by the registers: high voltage
// (1010), offset (1003) and gain (1005) against the calibration offset and gain
// of the record's actual block, through the look-up table the board holds.
//
// The look-up table: 1023 loads the linear one (checksum 0x6001); the 96 blocks
// of 1027 at 14848 + 512 i and the closing block at address 0 load the sent one,
// whose byte sum becomes the checksum (1028 and bytes 38 and 102 of the record).

#include "tests/sim/sim_detector.h"
#include "tests/sim/sim_records.h"

#include <map>
#include <vector>

namespace orvsim {

struct P2BlockFields; // tests/sim/sim_p4_entries.h

struct P2Records : RecordStore {
    P2Records();
    std::map<uint16_t, Bytes> lut;  // address -> 512 bytes, as written
    Bytes spectrum;                 // payload of the 2020 event sent after a start (1019)
    Bytes gm;                       // payload of the 2031 event sent after it; none when empty
    bool measuring = false;         // between a start (1019) and a stop (1026)
    uint16_t sequence = 0;          // of the spectra stepP2 sends
    Detector detector;
    uint16_t hv_reference = 800; // the high-voltage setting at which the detector has its nominal gain
    double zero_mv = 0;          // the pulse height of zero energy, mV
    std::vector<uint16_t> table; // the loaded look-up table (32768 output channels); empty: linear
};

// Where the board's registers put the detector's lines now.
DetectorPlacement p2Placement(const P2Records &s);
// The registers as the record's actual block sets them: high voltage, offset and gain.
void p2RegistersFromActual(P2Records &s);

// The board as orvane-sim plays it by hand (the VN-12, the BW-3x's slave board): the
// record's two halves as given, the registers and the high-voltage reading (1018,
// with +3 V and -3 V) where its actual half puts them, the detector a little off its
// nominal gain so that a stabilisation has work to do, and spectra only of the
// detector.
void playP2Board(P2Records &s, const P2BlockFields &defaults, const P2BlockFields &actual);

// The Geiger-Mueller and neutron totals of one interval (event 2031).
Bytes p2GmEvent(int16_t gm, int16_t neutrons);

// One second of a running measurement: while measuring, a 1024-channel spectrum
// of the detector and, when `gm` is set, the Geiger-Mueller event. Returns the
// events sent.
// orvane-sim runs it once a second; tests call it themselves.
int stepP2(Simulator &sim);

// A spectrum event payload with n channels, counts[i] = base + i, and `held` of them
// in the payload (-1: all).
Bytes p2SpectrumEvent(uint32_t live, uint32_t clock, uint32_t total, int16_t n, int16_t fwhm, int16_t sequence,
                      uint16_t base, int held = -1);

} // namespace orvsim

#endif
