#include "tests/sim/sim_p13.h"

#include <cstdio>

namespace orvsim {

namespace {

Bytes tableImage(const P13Sim &s)
{
    Bytes t(120000, 0);
    for (const auto &r : s.records) {
        if (r.first >= 10000) continue;
        le::put32(t, r.first * 12, r.second.first);
        le::put32(t, r.first * 12 + 4, r.second.second);
    }
    return t;
}

std::string windowName(uint32_t n)
{
    char name[32];
    std::snprintf(name, sizeof name, "1:ip_win/win%u.dat", unsigned(n));
    return name;
}

FileSystemSetup p13fs({13}, [](Instrument &, DeviceFiles &fs) {
    fs.capacity = 1 << 20;
    fs.write_chunk = 8192;
    fs.read_chunk = 16384;
    fs.readers["log/info"] = [](Instrument &in, uint32_t, uint32_t, Bytes &out) {
        out = tableImage(p13State(in));
        return true;
    };
    fs.readers["log/head_params"] = [](Instrument &in, uint32_t index, uint32_t, Bytes &out) {
        auto &m = p13State(in).head_calib;
        if (!m.count(index)) return false;
        out = m[index];
        return true;
    };
    fs.writers["log/head_params"] = [](Instrument &in, uint32_t index, uint32_t, const Bytes &data) {
        if (data.size() != 396) return -2;
        p13State(in).head_calib[index] = data;
        return 0;
    };
    fs.readers["log/conc_lut"] = [](Instrument &in, uint32_t n, uint32_t, Bytes &out) {
        auto &m = p13State(in).conc_lut;
        if (!m.count(n)) return false;
        out = m[n];
        return true;
    };
    fs.writers["log/conc_lut"] = [](Instrument &in, uint32_t n, uint32_t, const Bytes &data) {
        if (data.size() != 116 || n < 1 || n > 10) return -2;
        p13State(in).conc_lut[n] = data;
        return 0;
    };
    fs.readers["log/ip_windows"] = [](Instrument &in, uint32_t n, uint32_t, Bytes &out) {
        auto &m = p13State(in).ip_windows;
        if (!m.count(n)) return false;
        out = m[n];
        return true;
    };
    fs.writers["log/ip_windows"] = [](Instrument &in, uint32_t n, uint32_t length, const Bytes &data) {
        if (data.size() != length) return -2;
        p13State(in).ip_windows[n] = data;
        deviceFiles(in).files[windowName(n)] = data;
        return 0;
    };
    fs.infos["log/sd_raw"] = [](Instrument &in, uint32_t &size) {
        const P13Sim &s = p13State(in);
        if (s.sd_info_fails) return false;
        size = uint32_t(s.sd_image.size() / 512);
        return true;
    };
    fs.readers["log/sd_raw"] = [](Instrument &in, uint32_t first, uint32_t count, Bytes &out) {
        const Bytes &img = p13State(in).sd_image;
        size_t from = size_t(first) * 512, to = from + size_t(count) * 512;
        if (from > img.size()) return false;
        out.assign(img.begin() + from, img.begin() + std::min(to, img.size()));
        return true;
    };
    // The memory-card file system of the upload.
    fs.any_writer = [](Instrument &in, const std::string &name, uint32_t op, uint32_t length, const Bytes &data) {
        if (data.size() != length) return -2;
        auto &files = deviceFiles(in).files;
        switch (op) {
        case 1: p13State(in).dirs.insert(name); return 0;
        case 2: files[name].clear(); return 0;
        case 3:
            if (!files.count(name)) return -3;
            files[name].insert(files[name].end(), data.begin(), data.end());
            return 0;
        case 4: return files.erase(name) ? 0 : -3;
        default: return -2;
        }
    };
});

Generation p13({13}, [](CommandTable &t) {
    t.on(8201, [](Instrument &in, const Request &) { return Reply::ok(p13State(in).params); });
    t.on(8202, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 252) return Reply::error(2);
        p13State(in).params = r.payload;
        return Reply::ok();
    });
    t.on(8203, [](Instrument &in, const Request &) { return Reply::ok(p13State(in).status); });
    t.on(8206, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        P13Sim &s = p13State(in);
        uint32_t n = le::get32(r.payload, 0);
        s.deleted.push_back(n);
        for (auto &e : s.records)
            if (n == 0 || e.second.first == n) e.second.second = 0;
        return Reply::ok();
    });
    t.on(8520, [](Instrument &in, const Request &) {
        const P13Sim &s = p13State(in);
        if (s.head_status) return Reply::error(s.head_status);
        return Reply::ok(s.head_info);
    });
    t.on(8521, [](Instrument &in, const Request &r) {
        P13Sim &s = p13State(in);
        if (r.payload.size() != 18) return Reply::error(2);
        if (s.head_status) return Reply::error(s.head_status);
        s.head_info = r.payload;
        return Reply::ok();
    });
    t.on(8540, [](Instrument &in, const Request &) { return Reply::ok(p13State(in).gps); });
    t.on(8535, [](Instrument &in, const Request &) {
        ++p13State(in).recreated;
        return Reply::ok();
    });
    t.on(8545, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        p13State(in).first_id = le::get32(r.payload, 0);
        return Reply::ok();
    });
});

} // namespace

P13Sim &p13State(Instrument &in) { return in.state<P13Sim>(); }

} // namespace orvsim
