// The probe families' texts over arbitrary bytes: the accumulated-spectrum tool's
// reader of spectrum files, and the rows, lines and spectrum files the F77-A V2 and
// HZ-4 pages make of records as the instruments send them. The first byte chooses
// the record; the rest is its image (cut or zero-padded to its size).
#include "instruments/f77av2/f77av2_accum.h"
#include "instruments/f77av2/f77av2_records.h"
#include "instruments/hz4/hz4_records.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

template <class T>
std::unique_ptr<T> image(const uint8_t *data, size_t size)
{
    auto r = std::make_unique<T>();
    std::memset(static_cast<void *>(r.get()), 0, sizeof(T));
    std::memcpy(static_cast<void *>(r.get()), data, std::min(size, sizeof(T)));
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 300000) return 0;
    const uint8_t *body = data + 1;
    const size_t n = size - 1;
    switch (data[0] % 6) {
    case 0: {
        f77av2::AccumInput in;
        if (f77av2::parseAccumInput(QByteArray(reinterpret_cast<const char *>(body), int(n)), in) &&
            in.counts.size() != f77av2::kAccumChannels)
            __builtin_trap();
        break;
    }
    case 1: {
        auto e = image<P17_log_spect_entry>(body, n);
        f77av2::measLogHeader(QStringLiteral(";"), e->dose_unit);
        f77av2::measLogRow(*e, QStringLiteral(","));
        QVector<int32_t> counts;
        for (int which = 0; which < 3; ++which)
            exports::spcText(f77av2::entrySpectrum(*e, which, counts), f77av2::exportSpcStyle());
        break;
    }
    case 2: {
        auto e = image<P17_log_stab_entry>(body, n);
        f77av2::stabLogLine(*e);
        QVector<int32_t> counts;
        exports::spcText(f77av2::stabSpectrum(*e, counts), f77av2::exportSpcStyle());
        break;
    }
    case 3: {
        auto l = image<P17_spect16d>(body, n);
        if (f77av2::liveRows(*l, QStringLiteral("F77-A V2"), QStringLiteral("H0000017")).size() != 26)
            __builtin_trap();
        f77av2::StatusReading r;
        r.haveStatus = r.haveRevision = true;
        std::memcpy(&r.status, body, std::min(n, sizeof r.status));
        if (f77av2::statusRows(r).size() != 24) __builtin_trap();
        break;
    }
    case 4: {
        // Counts straight from the bytes: the page clamps them itself.
        auto e = image<P7_meas_entry>(body, n);
        hz4::entryCells(*e);
        hz4::entryFileText(*e);
        for (int p = -1; p <= P7_PROFILES_MAX; ++p)
            for (int k = -1; k <= P7_POINTS_MAX; k += 17) hz4::pointCell(*e, p, k);
        break;
    }
    default: {
        auto s = image<P7_status>(body, n);
        hz4::deviceRows(QStringLiteral("HZ-4"), QStringLiteral("60000006"), QStringLiteral("1.0"), s.get(), QString());
        hz4::Totals t;
        std::memcpy(&t.total1, body, std::min<size_t>(n, 8));
        if (n >= 24) std::memcpy(&t.sum1, body + 8, 16);
        t.count = n;
        if (hz4::spectrumRows(t).size() != 15) __builtin_trap();
        break;
    }
    }
    return 0;
}
