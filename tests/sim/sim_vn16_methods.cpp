/*
 * Builds the assay-method records of a simulated handheld and loads them into its state. A
 * Vn16SimMethod is filled as a plain struct, p15MethodRecord lays it out as 1598 bytes, and
 * installVn16Methods stores the result under the method's name, beside the names table and the
 * spectra. The key in h.methods, the name inside the record and the entry in table 8345 have to be
 * the same text. The finished set is copied into h.factory last.
 */
#include "tests/sim/sim_vn16_methods.h"

#include "tests/sim/sim_detector.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8_methods.h"
#include "tests/sim/sim_p12_records.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvsim {

namespace {

// 16 bytes of name + 10 rows of 158 + the 2-byte word at 1596 give 1598, so a change to one number
// needs the others changed too.
const size_t kMethod = 1598, kRow = 158, kRows = 10;

// A vector shorter than `width` leaves the remaining bytes as they were, and a longer one is cut
// so that it can't run into the next field. The end of `b` isn't checked.
void putBytes(Bytes &b, size_t at, const Bytes &v, size_t width)
{
    std::memcpy(b.data() + at, v.data(), std::min(width, v.size()));
}

SampleRecords samples({15, 21}, [](Instrument &in) { installVn16Methods(in); });

} // namespace

Bytes p15MethodRecord(const Vn16SimMethod &m)
{
    Bytes b(kMethod, 0);
    putText(b, 0, 16, m.name);
    for (size_t r = 0; r < kRows; ++r) {
        const Vn16SimMethodRow &row = m.rows[r];
        // Row 2, for example, starts at 16 + 158 * 2 = 332, which puts its first roi_low at 432
        // and its first roi_high at 456.
        const size_t o = 16 + kRow * r;
        putText(b, o, 16, row.method_name);
        putText(b, o + 16, 8, row.component);
        putText(b, o + 24, 8, row.unit);
        putBytes(b, o + 32, row.reserved_32, 4);
        for (size_t j = 0; j < 9; ++j) putf(b, o + 36 + 4 * j, row.values[j]);
        putBytes(b, o + 72, row.reserved_72, 4);
        put32(b, o + 76, row.meas_time);
        put32(b, o + 80, row.calib_time);
        put32(b, o + 84, row.bg_time);
        putBytes(b, o + 88, row.reserved_88, 2);
        put16(b, o + 90, uint16_t(row.row_defined));
        put16(b, o + 92, uint16_t(row.spectrum_stored));
        put16(b, o + 94, uint16_t(row.comp_defined));
        putf(b, o + 96, row.corr);
        for (size_t j = 0; j < 6; ++j) {
            putf(b, o + 100 + 4 * j, row.roi_low[j]);
            putf(b, o + 124 + 4 * j, row.roi_high[j]);
        }
        putf(b, o + 148, row.det_limit);
        putf(b, o + 152, row.alarm_limit);
        put16(b, o + 156, row.spectrum_choice);
    }
    put16(b, 1596, uint16_t(m.local_bg));
    return b;
}

Vn16SimMethod vn16UndefinedMethod(int slot)
{
    Vn16SimMethod m;
    m.name = "Not Defined " + std::to_string(slot);
    // The rows' other fields keep the struct's defaults, so row_defined and comp_defined stay 0.
    for (Vn16SimMethodRow &r : m.rows) r.method_name = m.name;
    return m;
}

Vn16SimMethod vn16DefinedMethod(const std::string &name)
{
    Vn16SimMethod m;
    m.name = name;
    static const char *const components[] = {"K", "U", "Th", "Ra-226", "Cs-137"};
    static const char *const units[] = {"%", "ppm", "ppm", "Bq/kg", "Bq/kg"};
    static const float windows[5][2] = {{1370, 1570}, {1660, 1860}, {2410, 2810}, {560, 660}, {610, 710}};
    for (size_t r = 0; r < kRows; ++r) {
        Vn16SimMethodRow &row = m.rows[r];
        row.method_name = name;
        row.meas_time = 120;
        row.calib_time = 900;
        row.bg_time = 600;
        row.spectrum_stored = 1;
        row.reserved_32 = {0x11, 0x22, 0x33, uint8_t(r)}; // bytes the console must pass back
        row.reserved_88 = {0x5A, uint8_t(0xA0 + r)};
        // Rows 1 to 9 hold 2.5 at index r - 1 and 0.125 elsewhere, so row 3 has its 2.5 in
        // values[2]; row 0 runs from 0.01 to 0.09. A swapped row or column therefore shows.
        for (size_t j = 0; j < 9; ++j) row.values[j] = r == 0 ? 0.01f * float(j + 1) : float(r == j + 1 ? 2.5 : 0.125);
    }
    // Row 0 is defined but names no component, so comp_defined stays 0. Rows 6 to 9 get times and
    // values yet remain undefined.
    m.rows[0].row_defined = 1;
    m.rows[0].corr = 1.0f;
    for (size_t k = 1; k <= 5; ++k) {
        Vn16SimMethodRow &row = m.rows[k];
        row.component = components[k - 1];
        row.unit = units[k - 1];
        row.row_defined = row.comp_defined = 1;
        row.corr = 1.0f + 0.05f * float(k);
        row.det_limit = 0.5f * float(k);
        row.alarm_limit = 10.0f * float(k);
        row.roi_low[0] = windows[k - 1][0];
        row.roi_high[0] = windows[k - 1][1];
        row.roi_low[1] = 50;
        row.roi_high[1] = 3000;
    }
    m.local_bg = 1;
    return m;
}

Bytes vn16MethodNames(const std::vector<std::string> &names, int count)
{
    Bytes b(324, 0);
    // A count of 0 or more is written as given, even if it disagrees with the names; 324 bytes
    // have room for only 20 names (4 + 16 * 20).
    put32(b, 0, uint32_t(count >= 0 ? count : int(names.size())));
    for (size_t i = 0; i < names.size() && i < 20; ++i) putText(b, 4 + 16 * i, 16, names[i]);
    return b;
}

void installVn16Methods(Instrument &in)
{
    HandheldState &h = handheldState(in);
    const std::vector<std::string> names = {"Soil",          "Concrete",      "Ore",
                                            "Not Defined 4", "Not Defined 5", "Not Defined 6"};
    h.records[8345] = vn16MethodNames(names);
    h.methods.clear();
    h.method_spectra.clear();
    const float calibration[3] = {0.5f, 2.98f, 1.5e-5f};
    for (int slot = 1; slot <= 6; ++slot) {
        const std::string &name = names[size_t(slot - 1)];
        const bool defined = slot <= 3;
        // For slots 4 to 6 the record's name is made from the slot number, so it matches the key
        // only while the list above keeps "Not Defined 4" to "6" in those places.
        h.methods[name] = p15MethodRecord(defined ? vn16DefinedMethod(name) : vn16UndefinedMethod(slot));
        if (!defined) continue;
        for (int standard = 0; standard <= 10; ++standard) {
            // Pass 10 is the local background: it is stored under its own slot number but takes
            // the spectrum index of standard 0 (10 % 10).
            const int wire = standard == 10 ? kLocalBackgroundSlot : standard;
            for (int type = 0; type < 2; ++type)
                h.method_spectra[MethodSpectrumKey(name, wire, type)] = p12SpectrumBlock(
                    standardSpectrum(type ? 256 : 1024, standard % 10, 595, uint32_t(2 * standard + type),
                                     {0.5, 2.98, 1.5e-5}),
                    595000000ull + uint64_t(standard), 600000000ull + uint64_t(standard), 712, calibration);
        }
    }
    h.factory.methods = h.methods;
    h.factory.names = h.records[8345];
    h.factory.spectra = h.method_spectra;
}

} // namespace orvsim
