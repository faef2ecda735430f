// The VN-19BG survey record over arbitrary bytes: its row, its Info cells in both
// GPS formats, its survey.csv lines (twice, for the change flag) and its five
// spectra, which hold 1024 channels whatever the bytes say.
#include "instruments/vn19bg/vn19bg_records.h"
#include "tests/fuzz/fuzz_record.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto e = fuzzsupport::recordFrom<P25_survey_entry>(data, size);
    const int id = int(e->flags);
    if (vn19bgrecords::surveyCells(id, *e, QStringLiteral("MM/dd/yyyy")).size() != 3) abort();
    for (int format : {0, 1, 2})
        if (vn19bgrecords::surveyInfoCells(*e, format).size() != 9) abort();
    vn19bgrecords::SurveyLines lines(QStringLiteral(";"), QStringLiteral("dd/MM/yyyy"));
    if (!lines.next(id, *e).endsWith(QLatin1String(";\n"))) abort();
    if (lines.next(id, *e).count(QLatin1Char('\n')) != 1) abort();
    (void)vn19bgrecords::betaText(double(e->beta));
    for (const P25_spectrum &d : e->detectors)
        if (vn19bgrecords::surveySpc(d).count(QLatin1Char('\n')) != 1027) abort();
    return 0;
}
