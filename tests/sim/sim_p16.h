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

// The status (8203) by field, at its offsets; the bytes no field names keep a
// pattern. The defaults are a probe in good order.
struct P16StatusFields {
    uint32_t flash_state = 1;  // 24; 0 is an error, as for the other states
    uint32_t flash_size = 8388608;
    uint32_t fpga_config = 1;  // 44
    uint32_t gpp_state = 1;    // 48
    uint32_t gpp_signature = 0x47505031;
    uint32_t gpp_revision = 0x00020105;
    uint32_t gpp_info = 0x002a;
    uint32_t power = 1;        // 64
    uint32_t lut1024 = 1;      // 76; non-zero: linearised
    uint32_t lut256 = 0;
    float voltages[5] = {1049.6f, 1801.2f, 2498.7f, 3302.4f, 6010.5f}; // 84, mV
    float high_voltage = 812.54f;  // 104, V
    float aux_voltage = 11.98f;
};
Bytes p16Status(const P16StatusFields &f = P16StatusFields());

// The 328-byte parameter record by field, at its offsets; the bytes no field names
// keep the pattern of the default record.
struct P16ParamFields {
    uint8_t type = 1; // Ethernet
    uint8_t ip[4] = {192, 168, 1, 50}, netmask[4] = {255, 255, 255, 0}, gateway[4] = {192, 168, 1, 1};
    uint16_t port = 4444;
    float hv = 812.5f, gain = 1.0625f, fwhm_cs137 = 7.1f, hv_exp = 7.0f;
    uint32_t shrt_del = 12, shrt_scale = 64, lld_long = 30, lld_shrt = 20, chred_m = 4, chred_n = 1;
    uint32_t pileup_guard = 800, cosmic_guard = 3000, control = 3;
    uint8_t enabled = 1; // stabilisation
};
Bytes p16Params(const P16ParamFields &f = P16ParamFields());

// Where the gain and the high voltage put the detector's lines now.
DetectorPlacement p16Placement(const P16Records &s);

// One second of a running measurement: a spectrum event (1024 and 256 channels)
// of the detector while measuring. Returns the events sent.
int stepP16(Simulator &sim);

// A 3784-byte spectrum event: counts1024[i] = base + i, counts256[i] = base + 2 i.
Bytes p16SpectrumEvent(float fwhm, uint32_t clock, uint32_t live, uint32_t total, uint32_t sequence, uint16_t base);

} // namespace orvsim

#endif
