#ifndef ORVANE_INSTRUMENTS_QX07_QX07_EXPORT_H
#define ORVANE_INSTRUMENTS_QX07_QX07_EXPORT_H

// The files a QX-07 export writes for each record, in either storage form:
// its kappa.csv row, a CSV file for each measurement, the voice notes and
// pictures, the borehole folders, the three-frequency row files and the
// induced-polarisation files. The pieces that lie outside the record come from
// a Source (the instrument, or the folders beside copied record files).
//
// Every file is written whole or not at all; a second file of one name in one
// export gets "_2", "_3" ... before its extension. The files are the export
// run's (storeddata::RunFiles): they wait under hidden names and settle with
// its end, replacing a file an earlier export left on a live line. A piece
// that does not arrive whole is left out and counted; a file that cannot be
// written ends the record with an error.

#include "instruments/qx07/qx07_3f.h"
#include "instruments/qx07/qx07_borehole.h"
#include "instruments/qx07/qx07_record.h"
#include "instruments/qx07/qx07_source.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>

namespace storeddata {
class RunFiles;
}

namespace qx07 {

// The names written in one export, and the writers that claim them.
class ExportFiles {
public:
    // The files go to `run`, which settles them at the export's end.
    explicit ExportFiles(storeddata::RunFiles &run) : m_run(run) {}
    // The path itself the first time, then with "_2", "_3" ... before the extension.
    QString claim(const QString &path);
    // Claims the path and writes the text (UTF-8) or the bytes whole, a file
    // holding `held` `what`.
    bool writeText(const QString &path, const QString &text, int held = 1, const QString &what = QString());
    bool writeBytes(const QString &path, const QByteArray &bytes);
    // One folder level, an existing one reused.
    bool makeFolder(const QString &path);
    const QString &error() const { return m_error; }

private:
    storeddata::RunFiles &m_run;
    QSet<QString> m_used;
    QString m_error;
};

class RecordExport {
public:
    // `folder` ends with "/"; the files go to `run`.
    RecordExport(QString folder, QString delimiter, Source &source, storeddata::RunFiles &run);

    enum Result { Exported, NotAccepted, Cancelled, WriteFailed };
    // One record: its files, and its kappa.csv row (without line end) and
    // measurement type text. With `skipMedia` a FatFs record's own voice notes
    // and pictures are not written.
    Result record(const View &record, Form form, bool skipMedia, QString *row, QString *type);

    // Pieces of records left out because they did not arrive whole.
    int partsFailed() const { return m_partsFailed; }
    // Why the last record ended with WriteFailed.
    const QString &error() const { return m_files.error(); }

    static QString kappaTitle(const QString &delimiter);

private:
    Result measurementFile(const View &record, const Block &b, Form form, uint32_t id);
    Result mediaFile(const View &payload, int type, Form form, uint32_t id);
    Result ipFiles(const View &payload, const Header &h);
    Result threeFrequencyFatFs(const View &payload, uint32_t id);
    Result threeFrequencyCircle(const View &payload, uint32_t id);
    Result threeFrequencyRows(uint32_t id, const QString &folder, int count, int group,
                              const std::function<bool(int k, QVector<Sequence3f> *)> &read);
    Result borehole(const Borehole &borehole, uint32_t id, QString *type);
    QString path(const QString &name) const { return m_folder + name; }

    QString m_folder;
    QString m_delimiter;
    Source &m_source;
    ExportFiles m_files;
    int m_partsFailed = 0;
};

} // namespace qx07

#endif
