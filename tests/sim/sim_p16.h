#ifndef ORVANE_TESTS_SIM_SIM_P16_H
#define ORVANE_TESTS_SIM_SIM_P16_H

// The VN-14 probe (device type 16): status, the 328-byte parameters, high voltage and
// gain, FPGA flash and the coefficient table. A measurement start (8011) sends a
// spectrum event 9000, a pulse-acquisition start (8017) a pulse event 9001. While
// it measures (8011 to 8012), stepP16 sends a second of the detector placed by
// the gain (8015) and the high voltage (8013).

#include "tests/sim/sim_detector.h"
#include "tests/sim/sim_records.h"

namespace orvsim {

struct P16Records : RecordStore {
    P16Records();
    Bytes flash;           // the FPGA flash
    Bytes coeffs;          // the coefficient table as written
    int commits = 0;
    Bytes spectrum; // the 9000 payload sent when a measurement starts; none when empty
    bool measuring = false;
    uint32_t sequence = 0; // of the spectra stepP16 sends
    Detector detector;
    float hv_reference = 812.5f; // volts at which the detector has its nominal gain
    double hv_exponent = 7.0;    // its gain grows as the voltage to this power
};

// Where the gain and the high voltage put the detector's lines now.
DetectorPlacement p16Placement(const P16Records &s);

// One second of a running measurement: a spectrum event (1024 and 256 channels)
// of the detector while measuring. Returns the events sent.
int stepP16(Simulator &sim);

// A 3784-byte spectrum event: counts1024[i] = base + i, counts256[i] = base + 2 i.
Bytes p16SpectrumEvent(float fwhm, uint32_t clock, uint32_t live, uint32_t total, uint32_t sequence, uint16_t base);

} // namespace orvsim

#endif
