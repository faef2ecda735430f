#ifndef ORVANE_TESTS_SIM_SIM_METHODS_H
#define ORVANE_TESTS_SIM_SIM_METHODS_H

// The calibration-method store of the handheld engine (sim_handheld.h), as the
// instruments keep it:
//
// - 8345 answers the names table records[8345] (20 entries of 16 bytes; an entry
//   "-" stands for the method "Not Defined n" of its slot n); without one, the
//   names of the stored methods (at most 20, in the order of their names) with
//   their count.
// - 8346 answers methods[name] (status 1 when there is none).
// - 8349 stores the method found under its name field (bytes 0 to 15) and renames
//   it to its rows' method name (bytes 16 to 31 of the record, row 0): the method
//   is then held under that name, its spectra follow it, and the names table
//   entry of the old name (or its "-") shows the new one. Where the codes say
//   rename_on_save = false (VN-20A) the method stays under its name field.
// - 8352 stores the spectrum block of an upload (bytes 50 on, 4220 bytes) by
//   (method, slot, type); 8353 answers it as the download of that slot: a
//   download names the method by its name (bytes 2 to 17) or, when that is empty,
//   by its slot number (u16 at 18, its entry in the names table). The local
//   background (slot 65000 on a download) is kept as the codes say: BySlot (HZ-8,
//   VN-8MK2) uploads it at 64999 + the method's slot number, ByName (VN-16/17) at
//   65000 under the method's name, Shared (VN-20A) at 65000 once per instrument.
//   A reply placed in calib_spectra for the exact 22-byte request wins; with
//   calib_channels 0 or more a stored spectrum is answered with that channel count.
// - 8520 restores `factory` (methods, names table, spectra) when one is set.
// - 8560 answers indexed[{8560, index}] and 8561 is kept in written[8561] (the
//   engine's plain records).
//
// Faults on these codes come from the simulator's own knobs (Refuse, Silence,
// Status ... on 8345, 8346, 8349, 8352, 8353, 8560, 8520).
//
//     sim.withInstrument([](orvsim::Instrument &in) {
//         auto &h = orvsim::handheldState(in);
//         h.methods["Soil"] = record;
//         h.method_spectra[{"Soil", 2, 0}] = block;   // standard 2, 1024 channels
//     });

#include "tests/sim/sim.h"

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace orvsim {

class CommandTable;
struct HandheldCommand;
struct HandheldCodes;

// (method name, slot: 0 to 9 or 65000 for the local background, type: 0 1024, 1 256)
typedef std::tuple<std::string, int, int> MethodSpectrumKey;
typedef std::map<MethodSpectrumKey, Bytes> MethodSpectra; // 4220-byte spectrum blocks

struct FactoryMethods {
    std::map<std::string, Bytes> methods;
    Bytes names; // the names table, 324 bytes
    MethodSpectra spectra;
    bool set() const { return !methods.empty() || !names.empty(); }
};

enum class LocalBackground { BySlot, ByName, Shared };

constexpr int kLocalBackgroundSlot = 65000;

// The method commands of a generation (called by fillHandheld).
void addMethodCommands(CommandTable &table, const std::vector<HandheldCommand> &commands, const HandheldCodes &codes);

// The method a download of the names table's slot `slot` (1 to 20) reads: its
// entry, or "Not Defined n" for an entry "-"; empty when there is none.
std::string methodOfSlot(const Bytes &namesTable, int slot);

} // namespace orvsim

#endif
