// The VN-19BG stabilisation record over arbitrary bytes: its row, its stab.csv line
// and its two spectra of 1500 and 375 channels.
#include "instruments/vn19bg/vn19bg_records.h"
#include "tests/fuzz/fuzz_record.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto e = fuzzsupport::recordFrom<P25_stab_log_entry>(data, size);
    const int id = e->result;
    if (vn19bgrecords::stabCells(id, *e, QStringLiteral("MM/dd/yyyy")).size() != 12) abort();
    if (!vn19bgrecords::stabLine(id, *e, QStringLiteral(","), QStringLiteral("MM/dd/yyyy")).endsWith(QLatin1Char('\n')))
        abort();
    if (vn19bgrecords::stabLinearSpc(*e).count(QLatin1Char('\n')) != 1503) abort();
    if (vn19bgrecords::stabCompressedSpc(*e).count(QLatin1Char('\n')) != 378) abort();
    return 0;
}
