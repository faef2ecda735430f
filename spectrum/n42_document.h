#ifndef ORVANE_SPECTRUM_N42_DOCUMENT_H
#define ORVANE_SPECTRUM_N42_DOCUMENT_H

// The line-oriented builder behind the N42 writers: every line is an indent,
// an element (start, end or text element) and a line end of its own, so that
// the documents keep their fixed layouts while QXmlStreamWriter does the
// escaping and the namespaces.

#include <QString>
#include <QXmlStreamWriter>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QIODevice;

namespace spectrum_detail {

using Attributes = std::vector<std::pair<QString, QString>>;

// Drops the characters XML 1.0 does not admit.
QString xmlSafe(const QString &text);
// A fixed-width UTF-8 text field of a record: up to its first zero byte, never
// beyond `width`, made safe for XML.
QString recordText(const char *field, int width);

class N42Document {
public:
    explicit N42Document(QIODevice *device);

    void startDocument(const QString &eol);
    // The root element with the N42 default namespace, xsi, optionally the
    // partner namespace, and the schema location.
    void startRoot(bool partnerNamespace, const QString &eol);
    void comment(int indent, const QString &text, const QString &eol);
    void open(int indent, const QString &name, const Attributes &attributes, const QString &eol,
              bool partner = false);
    void close(int indent, const QString &eol);
    void text(int indent, const QString &name, const QString &value, const QString &eol, bool partner = false);
    // A start tag with no line end after it, for content on the same line.
    void startElement(int indent, const QString &name, const Attributes &attributes, bool partner = false);
    void endElement(const QString &eol);
    // Counted-zeroes channel data.
    void channels(int n, const int *counts);
    void channels(int n, const uint32_t *counts);
    // Layout text: blanks, line ends.
    void raw(const QString &text);
    // Ends the document; false when any write to the device failed.
    bool finish();

private:
    static QString ns(bool partner);
    QXmlStreamWriter m_xml;
};

// Writes through a QSaveFile opened in text mode: openFailure when it cannot be
// opened, writeFailure when `write` fails or the file cannot be committed, 0 when written.
int saveThroughFile(const QString &path, int openFailure, int writeFailure,
                    const std::function<bool(QIODevice *)> &write);
// The same through a WholeFile: for the exports' many files, no sync per file.
int saveThroughWholeFile(const QString &path, int openFailure, int writeFailure,
                         const std::function<bool(QIODevice *)> &write);

} // namespace spectrum_detail

#endif
