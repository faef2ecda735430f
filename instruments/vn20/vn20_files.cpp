/*
 * Builds the whole text in memory before opening the target through ExportFile, and commits it
 * afterwards; a failed open or commit leads to the same error path.
 */
#include "instruments/vn20/vn20_files.h"

#include "instruments/common/exports/files.h"
#include "spectrum/simple_spectrum_serializer.h"

#include <QTextStream>

bool vn20WriteSpc(const QString &path, const std::shared_ptr<Spectrum> &spectrum, QString *error)
{
    QString text;
    QTextStream out(&text);
    out << SimpleSpectrumSerializer(spectrum);
    out.flush();
    exports::ExportFile file;
    bool ok = file.open(path);
    if (ok) {
        file << text;
        ok = file.commit();
    }
    if (!ok && error) *error = file.error();
    return ok;
}
