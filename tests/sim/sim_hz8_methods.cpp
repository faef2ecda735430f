#include "tests/sim/sim_hz8_methods.h"

#include "tests/sim/sim_detector.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_p12_records.h"
#include "tests/sim/sim_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvsim {

namespace {

const size_t kMethod = 1012, kP22Method = 1154, kRow = 142, kRows = 7, kVirtual = 776, kBlock = 4220;

void putRow(Bytes &b, size_t o, const SimMethodRow &row)
{
    putText(b, o, 16, row.method_name);
    putText(b, o + 16, 8, row.component);
    putText(b, o + 24, 8, row.unit);
    std::memcpy(b.data() + o + 32, row.reserved_32.data(), std::min<size_t>(4, row.reserved_32.size()));
    for (size_t j = 0; j < 6; ++j) putf(b, o + 36 + 4 * j, row.values[j]);
    putU32(b, o + 60, row.measure_time);
    putU32(b, o + 64, row.calibration_time);
    putU32(b, o + 68, row.background_time);
    std::memcpy(b.data() + o + 72, row.reserved_72.data(), std::min<size_t>(2, row.reserved_72.size()));
    putU16(b, o + 74, uint16_t(row.in_use));
    putU16(b, o + 76, uint16_t(row.spectra_in_use));
    putU16(b, o + 78, uint16_t(row.in_use_2));
    putf(b, o + 80, row.correction);
    for (size_t j = 0; j < 6; ++j) {
        putf(b, o + 84 + 4 * j, row.roi_low[j]);
        putf(b, o + 108 + 4 * j, row.roi_high[j]);
    }
    putf(b, o + 132, row.detection);
    putf(b, o + 136, row.alarm);
    putU16(b, o + 140, row.spectrum_choice);
}

} // namespace

Bytes p12MethodRecord(const SimMethod &m)
{
    Bytes b(kMethod, 0);
    putText(b, 0, 16, m.name);
    for (size_t r = 0; r < kRows; ++r) putRow(b, 16 + kRow * r, m.rows[r]);
    putU16(b, 1010, uint16_t(m.local_background));
    return b;
}

Bytes p22MethodRecord(const SimMethod &m)
{
    Bytes b(kP22Method, 0);
    putText(b, 0, 16, m.name);
    for (size_t r = 0; r < kRows; ++r) putRow(b, 16 + kRow * r, m.rows[r]);
    SimMethodRow last = m.rows[0];
    last.spectra_in_use = m.local_background;
    last.reserved_32 = Bytes{0x17, 0x29, 0x3b, 0x4d};
    putRow(b, 16 + kRow * kRows, last);
    putU16(b, 1152, m.tail);
    return b;
}

SimMethod hz8UndefinedMethod(int slot)
{
    SimMethod m;
    m.name = "Not Defined " + std::to_string(slot);
    for (SimMethodRow &r : m.rows) r.method_name = m.name;
    return m;
}

SimMethod hz8DefinedMethod(const std::string &name)
{
    SimMethod m;
    m.name = name;
    static const char *const components[] = {"K", "U", "Th"};
    static const char *const units[] = {"%", "ppm", "ppm"};
    static const float windows[3][2] = {{1370, 1570}, {1660, 1860}, {2410, 2810}};
    for (size_t r = 0; r < kRows; ++r) {
        SimMethodRow &row = m.rows[r];
        row.method_name = name;
        row.measure_time = 120;
        row.calibration_time = 900;
        row.background_time = 600;
        row.spectrum_choice = 0;
        for (size_t j = 0; j < 6; ++j) row.values[j] = r == 0 ? 0.01f * float(j + 1) : float(r == j + 1 ? 2.5 : 0.125);
    }
    m.rows[0].in_use = 1;
    m.rows[0].spectra_in_use = 1;
    m.rows[0].correction = 1.0f;
    for (size_t k = 1; k <= 3; ++k) {
        SimMethodRow &row = m.rows[k];
        row.component = components[k - 1];
        row.unit = units[k - 1];
        row.in_use = row.spectra_in_use = row.in_use_2 = 1;
        row.correction = 1.0f + 0.05f * float(k);
        row.detection = 0.5f * float(k);
        row.alarm = 10.0f * float(k);
        row.roi_low[0] = windows[k - 1][0];
        row.roi_high[0] = windows[k - 1][1];
        row.roi_low[1] = 50;
        row.roi_high[1] = 3000;
    }
    m.local_background = 1;
    m.tail = 0xa55a;
    return m;
}

Bytes p12VirtualComponent(int32_t enabled, const std::string &name, const std::string &units, float c1, float c2,
                          float c3)
{
    Bytes b(kVirtual, 0);
    for (size_t i = 0; i < kVirtual; ++i) b[i] = uint8_t(0x40 + i % 23); // bytes the console must keep
    putU32(b, 32, uint32_t(enabled));
    putText(b, 44, 16, name);
    putText(b, 60, 8, units);
    putf(b, 68, c1);
    putf(b, 72, c2);
    putf(b, 76, c3);
    std::memset(b.data() + 80, 0, 12);
    return b;
}

Bytes p12SpectrumBlock(const std::vector<uint32_t> &counts, uint64_t live, uint64_t clock, uint16_t fwhm,
                       const float calibration[3])
{
    Bytes b(kBlock, 0);
    const size_t n = std::min<size_t>(counts.size(), 1024);
    putU32(b, 0, uint32_t(n));
    putU16(b, 4, fwhm);
    if (calibration)
        for (size_t i = 0; i < 3; ++i) putf(b, 30 + 4 * i, calibration[i]);
    put64(b, 106, clock);
    put64(b, 114, live);
    for (size_t i = 0; i < n; ++i) putU32(b, 124 + 4 * i, counts[i]);
    return b;
}

void installHz8Methods(Instrument &in, const Bytes &table, Bytes (*record)(const SimMethod &))
{
    HandheldState &h = handheldState(in);
    h.methods.clear();
    h.method_spectra.clear();
    const float calibration[3] = {0.5f, 2.98f, 1.5e-5f};
    for (int slot = 1; slot <= 6; ++slot) {
        const std::string name = methodOfSlot(table, slot);
        if (name.empty()) continue;
        const bool defined = name.rfind("Not Defined", 0) != 0;
        const SimMethod m = defined ? hz8DefinedMethod(name) : hz8UndefinedMethod(slot);
        h.methods[name] = record(m);
        if (defined) {
            for (int standard = 0; standard <= 3; ++standard)
                for (int type = 0; type < 2; ++type)
                    h.method_spectra[MethodSpectrumKey(name, standard, type)] =
                        p12SpectrumBlock(standardSpectrum(type ? 256 : 1024, standard, 595,
                                                          uint32_t(2 * standard + type), {0.5, 2.98, 1.5e-5}),
                                         595000000ull + standard, 600000000ull + standard, 712, calibration);
            for (int type = 0; type < 2; ++type)
                h.method_spectra[MethodSpectrumKey(name, kLocalBackgroundSlot, type)] = p12SpectrumBlock(
                    standardSpectrum(type ? 256 : 1024, 0, 5990, uint32_t(type) + 100, {0.5, 2.98, 1.5e-5}),
                    5990000000ull, 6000000000ull, 715, calibration);
        }
        h.indexed[{8560, uint32_t(slot - 1)}] = slot == 1 ? p12VirtualComponent(1, "KUTh", "%", 1.5f, 0.25f, 3e-4f)
                                                          : p12VirtualComponent(0, "", "", 0, 0, 0);
    }
    h.factory.methods = h.methods;
    h.factory.names = table;
    h.factory.spectra = h.method_spectra;
}

} // namespace orvsim
