/*
 * Writes text files through a WholeFile and builds delimited lines to put in them. open() pairs
 * the WholeFile with a UTF-8 stream on its device, << feeds that stream, and commit(), release()
 * or discard() ends the pair. The first two pass through close(), which notes a stream failure in
 * streamFailed_ before the WholeFile is settled. CsvLine quotes each field as it is added, so
 * putting the line together is plain concatenation.
 */
#include "instruments/common/exports/files.h"

#include <QCoreApplication>
#include <QDir>

namespace exports {

QString writeExportText(const QString &path, const QString &text)
{
    ExportFile f;
    if (f.open(path)) {
        f << text;
        if (f.commit()) return QString();
    }
    return f.error();
}

namespace {

QString tr(const char *text) { return QCoreApplication::translate("StoredData", text); }

QString cannotWrite(const QString &path, const QString &why)
{
    return tr("Could not write the file %1: %2").arg(QDir::toNativeSeparators(path), why);
}

} // namespace

ExportFile::~ExportFile() { discard(); }

bool ExportFile::open(const QString &path, bool text)
{
    // An earlier file that was never committed is cancelled here, before its path and error are
    // overwritten.
    discard();
    path_ = path;
    error_.clear();
    streamFailed_ = false;
    file_ = std::make_unique<WholeFile>(path);
    if (!file_->open(text ? QIODevice::WriteOnly | QIODevice::Text : QIODevice::WriteOnly)) {
        error_ = cannotWrite(path, file_->errorString());
        file_.reset();
        return false;
    }
    out_ = std::make_unique<QTextStream>(file_->device());
    out_->setCodec("UTF-8");
    return true;
}

ExportFile &ExportFile::operator<<(const QString &text)
{
    if (out_) *out_ << text;
    return *this;
}

void ExportFile::close()
{
    if (!out_) return;
    // QTextStream buffers, so a failed write may show only after this flush; the status has to be
    // read before the stream is destroyed.
    out_->flush();
    if (out_->status() != QTextStream::Ok) streamFailed_ = true;
    out_.reset();
    if (file_) file_->close();
}

bool ExportFile::commit()
{
    if (!file_) return false;
    close();
    if (streamFailed_) {
        error_ = cannotWrite(path_, file_->errorString());
        file_->cancel();
        file_.reset();
        return false;
    }
    if (!file_->commit()) {
        error_ = cannotWrite(path_, file_->errorString());
        file_.reset();
        return false;
    }
    file_.reset();
    return true;
}

bool ExportFile::release(QString *hidden)
{
    if (!file_) return false;
    close();
    const bool released = !streamFailed_ && file_->release();
    if (released) {
        if (hidden) *hidden = file_->fileName();
    } else {
        error_ = cannotWrite(path_, file_->errorString());
        file_->cancel();
    }
    file_.reset();
    return released;
}

void ExportFile::discard()
{
    // The stream goes first: its destructor flushes into the device, which must still exist then.
    out_.reset();
    if (file_) file_->cancel();
    file_.reset();
}

QString CsvLine::quoted(const QString &field, const QString &delimiter)
{
    const bool needs = (!delimiter.isEmpty() && field.contains(delimiter)) || field.contains(QLatin1Char('"')) ||
                       field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
    if (!needs) return field;
    QString out = field;
    // With ; as delimiter, the field a;"b" becomes "a;""b""".
    out.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString CsvLine::guarded(const QString &text)
{
    if (text.isEmpty()) return text;
    const QChar c = text.front();
    // A text such as -5 becomes '-5 here, which is why numbers must not come this way.
    const bool formula = c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') ||
                         c == QLatin1Char('@') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
    return formula ? QLatin1Char('\'') + text : text;
}

CsvLine &CsvLine::operator<<(const QString &field)
{
    fields_ << quoted(field, delimiter_);
    return *this;
}

QString CsvLine::joined() const { return fields_.join(delimiter_); }

QString CsvLine::terminated() const
{
    QString out;
    for (const QString &f : fields_) out += f + delimiter_;
    return out;
}

} // namespace exports
