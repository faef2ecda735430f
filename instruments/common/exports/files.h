#ifndef ORVANE_INSTRUMENTS_COMMON_EXPORTS_FILES_H
#define ORVANE_INSTRUMENTS_COMMON_EXPORTS_FILES_H

// The files the stored-data exports write, each whole or not at all, on
// WholeFile (spectrum/whole_file.h):
//
//   ExportFile   a text file on a WholeFile (a cancelled export commits what it
//                wrote so far; a failed one calls discard(), and no part of the
//                file is left).
//   CsvLine      one CSV line; a field holding the delimiter, a quote, a CR or a
//                LF is quoted (quotes doubled). joined() puts the delimiter
//                between fields, terminated() after every field. Texts from an
//                instrument or an operator go in through text() (or guarded()):
//                one that begins with =, +, -, @, TAB or CR gets a leading ', so
//                that a spreadsheet opening the file does not evaluate it;
//                numbers, dates and the console's own words go in through <<.
//   writeSpc     a `.spc` text spectrum, by the one writer of the format
//                (spectrum/spc_file.h); SpcStyle says how a family writes it.

#include "spectrum/spc_file.h"
#include "spectrum/whole_file.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>

namespace exports {

class ExportFile {
public:
    ExportFile() = default;
    ~ExportFile();  // an uncommitted file is discarded
    ExportFile(const ExportFile &) = delete;
    ExportFile &operator=(const ExportFile &) = delete;

    // Replaces `path` at commit. False (see error()) when it cannot be written.
    // `text` false writes line feeds as they are on every platform.
    bool open(const QString &path, bool text = true);
    bool isOpen() const { return bool(file_); }
    ExportFile &operator<<(const QString &text);
    // Ends writing: what was written waits under its hidden name for commit()
    // or discard(), with no file held open.
    void close();
    // False (see error()) when anything could not be written.
    bool commit();
    void discard();
    // Ends writing and leaves what was written under its hidden name
    // (*hidden), for whoever settles it later (WholeFile::commitHidden); the
    // file then holds nothing. False (see error()) when anything could not be
    // written, and nothing is left then.
    bool release(QString *hidden);

    const QString &path() const { return path_; }
    const QString &error() const { return error_; }

private:
    QString path_;
    QString error_;
    std::unique_ptr<WholeFile> file_;
    std::unique_ptr<QTextStream> out_;
    bool streamFailed_ = false;
};

// Writes `text` whole to `path` through an ExportFile: the error text, empty
// when the file was written.
QString writeExportText(const QString &path, const QString &text);

class CsvLine {
public:
    explicit CsvLine(QString delimiter) : delimiter_(std::move(delimiter)) {}

    // A number, a date or a word of the console's own, as it is.
    CsvLine &operator<<(const QString &field);
    // A text from an instrument or an operator.
    CsvLine &text(const QString &field) { return *this << guarded(field); }
    int size() const { return fields_.size(); }
    QString joined() const;
    QString terminated() const;

    // The field as it stands in a line with this delimiter.
    static QString quoted(const QString &field, const QString &delimiter);
    // A text that a spreadsheet would take for a formula, with a leading '.
    static QString guarded(const QString &text);

private:
    QString delimiter_;
    QStringList fields_;
};

// The exports write their `.spc` files under these names.
using ::SpcSpectrum;
using ::SpcStyle;
using ::spcText;
using ::writeSpc;

} // namespace exports

#endif
