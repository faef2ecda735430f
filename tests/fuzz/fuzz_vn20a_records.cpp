// The VN-20A stored-data texts over arbitrary record bytes (pallets, holes,
// surveys, assays, hole spectra, log entries), and the VN-20A method file: read
// into a method record and its spectrum blocks, and a method record with
// arbitrary spectra written as a file that reads back. Counts, texts and names
// stay inside their records and folders whatever the bytes say.
#include "instruments/common/methods/file.h"
#include "instruments/common/methods/rows.h"
#include "instruments/vn20a/vn20a_records.h"
#include "tests/fuzz/fuzz_record.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Builds each stored record from the same input bytes, so one input drives all the texts together,
// and aborts when a row, name or list breaks its size. Results cast to void are not looked at;
// those calls only have to finish.
void records(const uint8_t *data, size_t size)
{
    using namespace vn20arecords;
    auto pallet = fuzzsupport::recordFrom<P14_pallet_entry>(data, size);
    if (palletCells(1, *pallet).size() != 7) abort();
    (void)palletLine(1, *pallet);
    const QString folder = palletFolder(*pallet);
    // A name like a/b or .. would lead to another folder, so both kinds of separator and the
    // parent step end the run.
    if (folder.contains('/') || folder.contains('\\') || folder.contains(QLatin1String(".."))) abort();

    auto log = fuzzsupport::recordFrom<P14_log_entry>(data, size);
    if (logCells(2, *log).size() != 4 || logText(*log).size() > 256) abort();
    (void)logLine(2, *log);

    // The hole's line also takes the pallet's location and name, so the pallet record made above
    // must still be alive here.
    auto hole = fuzzsupport::recordFrom<P14_hole_entry>(data, size);
    (void)holeLine(3, *hole, palletLocation(*pallet), palletName(*pallet));
    if (holeFolder(*hole).contains('/')) abort();
    (void)holeCell(*hole);

    auto survey = fuzzsupport::recordFrom<P14_survey_entry>(data, size);
    int count = 0;
    if (surveyLines(4, *survey, qint64(survey->start_time), &count).size() > P14_SURVEY_SAMPLES) abort();

    auto assay = fuzzsupport::recordFrom<P14_assay_entry>(data, size);
    (void)mainRow(5, *assay, palletLocation(*pallet), palletName(*pallet), holeCell(*hole), hole->depth);
    (void)depthText(*assay);
    if (depthSpectrumFile(*assay).contains('/')) abort();
    if (spectrumText(assay->spectrum).count('\n') != 1027) abort();

    auto spectrum = fuzzsupport::recordFrom<P14_hole_spectrum_entry>(data, size);
    // The sum of two arbitrary spectra has to print exactly as many lines as the single one above.
    SpectrumSum sum;
    sum.add(spectrum->spectrum);
    sum.add(assay->spectrum);
    if (spectrumText(sum.sum).count('\n') != 1027) abort();
}

// Checks the method file in both directions. First the input is read as a file, where a refusal is
// a normal outcome; then a file is built around the input taken as a spectrum reply, and that one
// must read back.
void methodFile(const uint8_t *data, size_t size)
{
    const methods::MethodFileLayout layout;
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    methods::MethodFile file;
    if (methods::readMethodFile(in, layout, file)) {
        auto method = std::unique_ptr<P14_calibration_methods>(new P14_calibration_methods());
        P14_calibration_row rows[P14_METHOD_ROWS];
        for (int r = 0; r < P14_METHOD_ROWS; ++r) rows[r] = P14_method_row(*method, r);
        methods::roiFromFile(rows, file);
        for (int r = 0; r < P14_METHOD_ROWS; ++r) P14_set_method_row(*method, r, rows[r]);
        for (const methods::MethodFileSpectra &sp : file.spectra)
            for (int type = 0; type < 2; ++type) {
                // Whatever counts the file gave, the block made for upload must carry 0 in
                // channels, for both types.
                const P14_spectrum_data d =
                    methods::uploadBlock<P14_spectrum_data>(sp.blocks[type], methods::kBlockChannels[type]);
                if (d.channels != 0) abort();
            }
    }
    // Spectrum replies of any channel count become blocks the file can hold.
    auto reply = fuzzsupport::recordFrom<P14_calib_spectrum>(data, size);
    methods::MethodFile out = methods::MethodFile::shaped(layout);
    // These loops only overwrite cells that already exist, so shaped has to size the lists first.
    for (QStringList &row : out.values)
        for (QString &v : row) v = QStringLiteral("0");
    for (QStringList *l : {&out.correction, &out.detection, &out.alarm})
        for (QString &v : *l) v = QStringLiteral("0");
    out.spectra[0].flag = 1;
    for (int type = 0; type < 2; ++type) {
        // The same reply feeds both types. Its channel count is arbitrary, so fileBlock has to
        // keep the counts within the limit of each type.
        out.spectra[0].blocks[type] = methods::fileBlock(reply->spectrum, methods::kBlockChannels[type]);
        if (out.spectra[0].blocks[type].counts.size() > methods::kBlockChannels[type]) abort();
    }
    const QString text = methods::methodFileText(layout, out);
    // QBuffer works on the array it is given without copying it, so this array must outlive the
    // buffer.
    QByteArray again = text.toUtf8();
    QBuffer back(&again);
    back.open(QIODevice::ReadOnly);
    methods::MethodFile read;
    // Unlike the first read, a refusal here is an error. The values read are not compared with
    // those written.
    if (!methods::readMethodFile(back, layout, read)) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An input of exactly 1048576 bytes still runs and longer ones are dropped, which also keeps
    // the int casts of size in range.
    if (size > (1u << 20)) return 0;
    records(data, size);
    methodFile(data, size);
    return 0;
}
