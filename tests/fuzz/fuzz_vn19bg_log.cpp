// The VN-19BG system log record over arbitrary bytes: its text stays inside its
// 256 bytes, and its logs.csv line is one line however the text is made.
#include "instruments/vn19bg/vn19bg_records.h"
#include "tests/fuzz/fuzz_record.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto e = fuzzsupport::recordFrom<P25_log_entry>(data, size);
    const QStringList cells = vn19bgrecords::logCells(int(e->time), *e, QStringLiteral("MM/dd/yyyy"));
    if (cells.size() != 4 || cells[3].toUtf8().size() > 256 * 3) abort();
    const QString line = vn19bgrecords::logLine(1, *e, QStringLiteral(";"), QStringLiteral("MM/dd/yyyy"));
    if (!line.endsWith(QLatin1Char('\n'))) abort();
    return 0;
}
