#include "tests/sim/sim_p10.h"

namespace orvsim {

namespace {

FileSystemSetup p10({9}, [](Instrument &, DeviceFiles &fs) {
    fs.files["run/status"] = Bytes(88, 0);
    fs.files["etc/params"] = Bytes(192, 0);
    fs.files["etc/mca_params"] = Bytes(18, 0);
    fs.files["run/stab"] = Bytes{1, 0, 0, 0};
    std::vector<uint32_t> c512(512), c1024(1024);
    for (size_t i = 0; i < c512.size(); ++i) c512[i] = uint32_t(i);
    for (size_t i = 0; i < c1024.size(); ++i) c1024[i] = uint32_t(1024 - i);
    fs.files["run/spec/sec512"] = p10SpectrumFile(1000, 3, 990000, 1000000, 7, 2, 650, c512);
    fs.files["run/spec/sec1024"] = p10SpectrumFile(2000, 5, 980000, 1000000, 7, 2, 700, c1024);
    fs.files["run/spec/stab512"] = p10SpectrumFile(3000, 9, 970000, 1000000, 8, 4, 720, c512);
    fs.readers["log/stab/info"] = [](Instrument &in, uint32_t, uint32_t, Bytes &out) {
        const P10Log &log = p10Log(in);
        out.clear();
        le::put32(out, 0, log.count);
        le::put32(out, 4, log.head);
        le::put32(out, 8, log.busy);
        le::put32(out, 12, log.oldest);
        return true;
    };
    fs.readers["log/stab/rec"] = [](Instrument &in, uint32_t index, uint32_t base, Bytes &out) {
        P10Log &log = p10Log(in);
        log.reads.push_back({index, base});
        // The index-th entry back from the slot `base` (the manual read walks the
        // whole log down from the head, the background walk one slot at a time).
        auto it = index <= base ? log.ring.find(base - index) : log.ring.end();
        if (it == log.ring.end()) return false;
        out = it->second;
        return true;
    };
    fs.writers["log/stab/clear"] = [](Instrument &in, uint32_t, uint32_t, const Bytes &data) {
        if (data.size() != 4 || le::get32(data, 0) != 1) return -2;
        P10Log &log = p10Log(in);
        ++log.clears;
        log.ring.clear();
        log.count = log.head = log.oldest = 0;
        return 0;
    };
});

} // namespace

P10Log &p10Log(Instrument &in) { return in.state<P10Log>(); }

void p10SetCounters(Instrument &in, uint32_t status, uint32_t spectra, uint32_t log)
{
    Bytes &s = deviceFiles(in).files["run/status"];
    s.resize(88);
    le::put32(s, 0, status);
    le::put32(s, 20, spectra);
    le::put32(s, 24, log);
}

Bytes p10SpectrumFile(uint32_t total, uint32_t pileup, uint32_t live, uint32_t real, uint32_t sequence,
                      uint16_t width, uint16_t fwhm, const std::vector<uint32_t> &counts)
{
    Bytes b(32, 0);
    le::put32(b, 0, total);
    le::put32(b, 4, pileup);
    le::put32(b, 8, live);
    le::put32(b, 12, real);
    le::put32(b, 16, sequence);
    le::put16(b, 24, uint16_t(counts.size()));
    le::put16(b, 26, width);
    le::put16(b, 28, fwhm);
    for (size_t i = 0; i < counts.size(); ++i) {
        if (width == 2)
            le::put16(b, 32 + 2 * i, uint16_t(counts[i]));
        else
            le::put32(b, 32 + 4 * i, counts[i]);
    }
    return b;
}

Bytes p10LogEntry(uint32_t id, float temperature, int16_t result)
{
    Bytes b(2136, 0);
    le::put32(b, 0, id);
    le::put16(b, 16, 2024);
    b[18] = 5;
    b[19] = 17;
    le::putF32(b, 24, temperature);
    le::put16(b, 40, uint16_t(result));
    for (size_t i = 84; i < b.size(); ++i) b[i] = uint8_t(i * 7 + id);
    return b;
}

} // namespace orvsim
