// The HZ-8 stored-data page's texts over arbitrary record bytes: identifications,
// assays, core-log headers and measurements. Counts and texts stay inside their
// records whatever the bytes say.
#include "instruments/hz8/hz8_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

template <class T>
std::unique_ptr<T> fill(const uint8_t *data, size_t size)
{
    std::unique_ptr<T> r(new T());
    std::memcpy(r.get(), data, size < sizeof(T) ? size : sizeof(T));
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const int format = data[0] % 3;
    ++data;
    --size;
    const QString d = QStringLiteral(";"), date = QStringLiteral("MM/dd/yyyy");

    auto ident = fill<P12_identify_entry>(data, size);
    auto identNew = fill<P12_identify_entry_new>(data, size);
    for (const P12_identify_entry_new *ext : {static_cast<const P12_identify_entry_new *>(nullptr),
                                              static_cast<const P12_identify_entry_new *>(identNew.get())}) {
        const hz8records::Position p = hz8records::positionOf(*ident, ext);
        if (hz8records::gpsRows(p, format, false).size() != 4) abort();
        (void)hz8records::identifyBlock(1, *ident, p, date);
    }
    (void)hz8records::identifyInfoRows(*ident);
    if (hz8records::nuclideRows(ident->results).size() > P12_IDENTIFY_MAX_NUCLIDES) abort();
    if (hz8records::peakRows(ident->results).size() > P12_IDENTIFY_MAX_PEAKS) abort();

    auto assay = fill<P12_assay_entry>(data, size);
    auto assayNew = fill<P12_assay_entry_new>(data, size);
    (void)hz8records::assayCsvHeader(d);
    for (const P12_assay_entry_new *ext : {static_cast<const P12_assay_entry_new *>(nullptr),
                                           static_cast<const P12_assay_entry_new *>(assayNew.get())}) {
        const hz8records::Position p = hz8records::positionOf(*assay, ext);
        (void)hz8records::gpsRows(p, format, true);
        // Texts that hold the delimiter are quoted, so only whole lines are counted here.
        (void)hz8records::assayCsvLine(1, *assay, p, d, date);
    }
    (void)hz8records::assayInfoRows(*assay);
    if (hz8records::assayResultRows(assay->results).size() > P12_ASSAY_MAX_COMPONENTS) abort();
    const hz8records::CoreMeasurement m = hz8records::coreMeasurement(*assay);
    (void)hz8records::coreInfoCells(m, QStringLiteral("m"));
    (void)hz8records::coreCsvLine(m, d);

    auto core = fill<P12_core_info_entry>(data, size);
    const int n = size >= 4 ? int(data[0] | data[1] << 8) : 0;
    if (hz8records::coreRecordCells(1, *core, n, date).size() != 10) abort();
    (void)hz8records::coreCsvHead(*core, n, d);
    (void)hz8records::corePlotTitle(*core, date);

    bool fresh = false;
    (void)hz8records::firmwareStoresExtendedKinds(
        QString::fromLatin1(reinterpret_cast<const char *>(data), int(size < 64 ? size : 64)), &fresh);
    return 0;
}
