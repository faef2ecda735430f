#ifndef ORVANE_TESTS_SIM_SIM_VN20A_H
#define ORVANE_TESTS_SIM_SIM_VN20A_H

// A running VN-20A (device type 14, P14) on top of the handheld engine
// (sim_handheld.h):
//
// - A default record set (parameters, status with the stabilised flag in bit 0
//   of byte 48, versions, six methods by name with their standard spectra and one
//   local background for the instrument, the same set as what 8520 restores),
//   installed before the first command is answered where a test has not placed a
//   record of its own; installVn20a() puts a whole set of a test's choosing.
// - Stored pallets: a pallet's holes are a sub-list of list 15 under the pallet
//   number, a hole's surveys, assays and spectra sub-lists of 16, 17 and 18 under
//   the hole key (addPallet), the system log list 3 (addLog). The builders lay
//   every record out at its byte offsets.
// - Live data on demand: vn20aSpectrumEvent() for event 10002 (kind 1 single, 4
//   accumulated, with the sample and the number of samples), vn20aTotalEvent()
//   for 10005. stepVn20a() pushes a single spectrum and a total as the event
//   filter (8016) lets it, and the next sample of a running accumulation (8307
//   starts one, 8308 stops it; orvane-sim starts one at power-on and takes one
//   step a second).
//
//     orvsim::Simulator sim(orvsim::configForType(14));
//     sim.withInstrument([](orvsim::Instrument &in) {
//         orvsim::addPallet(orvsim::handheldState(in).store, orvsim::vn20aExamplePallet());
//     });

#include "tests/sim/sim.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvsim {

struct HandheldStore;

struct Vn20aSetup {
    std::vector<std::string> methods = {"KUTh pallet",   "Concrete",      "Gravel",
                                        "Not Defined 4", "Not Defined 5", "Not Defined 6"};
    std::string version = "1.07";
    bool stabilised = true;
    // Non-zero: the parameter record's other bytes hold a pseudo-random pattern of
    // this seed (never a zero byte).
    uint32_t pattern = 0;
    // Parameter fields.
    uint16_t dose_units = 1;
    uint32_t timezone = 13;
    uint16_t contrast = 2, usb_mode = 0, gps = 1;
    uint32_t light1 = 1200, light2 = 300;
    uint16_t volume = 60;
    float calib = 1.25f;
    float etalon = 2500000.0f;
    uint16_t etalon_family = 1;
    uint32_t active_method = 1;
};

// Records of the parameter page, laid out at their offsets.
namespace vn20a {
enum ParamOffset : size_t {
    kDoseUnits = 12,
    kTimezone = 14,
    kContrast = 138,
    kUsbMode = 140,
    kGps = 142,
    kLight1 = 144,
    kLight2 = 148,
    kVolume = 408,
    kCalib = 534,
    kEtalon = 538,
    kEtalonFamily = 542,
    kActiveMethod = 704,
};
constexpr size_t kParamsSize = 708;
} // namespace vn20a

Bytes vn20aParams(const Vn20aSetup &setup); // 8201, 708 bytes
Bytes vn20aStatus(bool stabilised);         // 8203 and event 10007, 364 bytes
void installVn20a(Instrument &in, const Vn20aSetup &setup = Vn20aSetup());

// ---- Stored records ---------------------------------------------------------------

struct Vn20aSpectrum {
    uint16_t fwhm = 0; // hundredths of a channel
    float calibration[3] = {0, 0, 0};
    int64_t clock = 0, live = 0;
    std::vector<uint32_t> counts; // at most 1024
};

struct Vn20aElement {
    float value = 0, uncertainty = 0;
    int32_t below_limit = 0;
};

struct Vn20aSurvey {
    uint32_t id = 0;
    uint32_t start = 0;
    int32_t samples = 0;          // as stored (may claim more than the totals given)
    std::vector<uint32_t> totals; // at most 720 stored
};

struct Vn20aAssay {
    uint32_t id = 0;
    uint32_t time = 0, measure_time = 0;
    int32_t hole_key = 0;
    float depth = 0;
    int32_t pallet = 0;
    Vn20aElement k, u, th;
    Vn20aSpectrum spectrum;
};

struct Vn20aHoleSpectrum {
    uint32_t id = 0;
    uint32_t index = 0;
    Vn20aSpectrum spectrum;
};

struct Vn20aHole {
    uint32_t id = 0;
    int32_t key = 0;
    uint32_t time = 0, row = 0, column = 0;
    int32_t status = 0;
    float depth = 0;
    uint32_t satellites = 0;
    float latitude = 0, longitude = 0, altitude = 0;
    std::vector<Vn20aSurvey> surveys;
    std::vector<Vn20aAssay> assays;
    std::vector<Vn20aHoleSpectrum> spectra;
};

struct Vn20aPallet {
    uint32_t id = 0;
    int32_t number = 0;
    uint32_t time = 0;
    std::string location, name; // cut to 32 bytes, no terminator when full
    float value_72 = 0;
    uint32_t rows = 0, columns = 0;
    std::vector<Vn20aHole> holes;
};

Bytes vn20aPalletRecord(const Vn20aPallet &p);                // kind 15, 116 bytes
Bytes vn20aHoleRecord(const Vn20aHole &h);                    // kind 16, 92 bytes
Bytes vn20aSurveyRecord(const Vn20aSurvey &s);                // kind 3, 3436 bytes
Bytes vn20aAssayRecord(const Vn20aAssay &a);                  // kind 11, 9240 bytes
Bytes vn20aHoleSpectrumRecord(const Vn20aHoleSpectrum &s);    // kind 17, 8456 bytes
Bytes vn20aLogRecord(uint32_t time, const std::string &text); // kind 5, 280 bytes

// The pallet, its holes and everything filed under them; the deletion of a
// pallet (list 12) or a log entry (list 3) removes its record.
void addPallet(HandheldStore &s, const Vn20aPallet &p);
void addLog(HandheldStore &s, uint32_t id, uint32_t time, const std::string &text);

// A pallet of two rows and two columns, id 7, number 42, at "Quarry A" named
// "Pallet 1": hole (1,1) measured, with two surveys of 3 and 2 samples from
// 12:00:00 UTC, a main assay of K 1, U 2, Th 3, a depth assay at 0.5 m with K
// below its limit, two spectra (FWHM 712); hole (1,2) not measured; hole (2,1)
// measured without surveys, assays or spectra.
Vn20aPallet vn20aExamplePallet();

// ---- Live data --------------------------------------------------------------------

struct Vn20aRun {
    bool installed = false;
    int32_t sample = 0, samples = 0; // the running accumulation
    uint32_t steps = 0;
    // The event filter word (8016): single spectra with 4, totals with 2; the
    // instrument streams everything until the console sets one.
    uint32_t filter = 0xffff;
    bool powered = false; // orvane-sim's first second has passed (its accumulation started)
};
Vn20aRun &vn20aRun(Instrument &in);

// Event 10002: kind 1 (single) or 4 (accumulated); drawn counts when none are given.
Bytes vn20aSpectrumEvent(int kind, uint32_t channels, int32_t act = 0, int32_t total = 0,
                         const std::vector<uint32_t> &counts = {}, uint64_t live = 980000, uint64_t clock = 1000000,
                         uint16_t fwhm = 690);
// Event 10005, 42 bytes: the total count at 2.
Bytes vn20aTotalEvent(int32_t total);
int stepVn20a(Simulator &sim, int steps = 1);

// Adds the running VN-20A to the P14 command table (after the engine filled it).
void addVn20aRun(CommandTable &table);

} // namespace orvsim

#endif
