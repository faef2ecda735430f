#ifndef ORVANE_INSTRUMENTS_QX07_QX07_STORAGE_H
#define ORVANE_INSTRUMENTS_QX07_QX07_STORAGE_H

// Where a QX-07 keeps its records and how they are fetched: the firmware version
// that chooses the storage scheme, the record table, and chunked reads of record
// files (FatFs scheme) and of named parts (circle-buffer scheme) into buffers of
// their reported size.

#include "device/line_silence.h"
#include "device/p13_comm.h"
#include "instruments/qx07/qx07_record.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class P3Protocol;
class P13Protocol;

namespace qx07 {

// A live table entry: its position in the table and its record id.
struct TableEntry {
    int index;
    uint32_t id;
};

// The live entries (id and valid flag non-zero) in the order the records are
// fetched: ascending ids below 1,048,575, of equal ids the lower position first.
// `live` receives the number of live entries, the larger ids among them.
std::vector<TableEntry> fetchOrder(const P13_record_table &table, int *live = nullptr);

class Storage {
public:
    Storage(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P13Protocol> p13);

    // Asks the instrument for its firmware version (every time); false when the
    // text is not a number. `text` (may be null) receives the text.
    bool versionNumber(double *number, QString *text = nullptr) const;
    // The record table, cleared first; false when it could not be read whole.
    bool readTable(P13_record_table &table) const;

    enum Result {
        Whole,
        Failed, // a chunk was refused or brought nothing
        Cancelled,
        NoSize,     // the size query was refused or gave 0 or less
        Unanswered, // a request went unanswered (or, the line silent, was not sent)
        TooLarge,   // more than kMaxHeld bytes
        BadName,    // longer than the device file layer takes
    };
    // Called after each chunk with the bytes so far and the bytes asked for;
    // false cancels the read.
    typedef std::function<bool(qint64 done, qint64 total)> Progress;

    // The size the instrument reports for a file or part; NoSize or BadName.
    Result size(const QByteArray &name, qint64 *size) const;
    // Reads `length` bytes from `offset` of a record file (FatFs: each request
    // names its offset) or a part (circle buffer: each request names the chunk's
    // length, then its offset), at most kChunk bytes a request. `out` holds what
    // arrived, so it is shorter than `length` unless the result is Whole.
    Result read(const QByteArray &name, Form form, qint64 offset, qint64 length, QByteArray &out,
                const Progress &progress = Progress()) const;
    // One request opened with (first, second) for at most `maximum` bytes: what
    // the file or part holds from there, which may be less. Failed when the
    // instrument refused it.
    Result request(const QByteArray &name, int first, int second, int maximum, QByteArray &out) const;
    // The size, then the whole file or part; `reported` (may be null) receives the size.
    Result readWhole(const QByteArray &name, Form form, QByteArray &out, const Progress &progress = Progress(),
                     qint64 *reported = nullptr) const;

    // The console line for a result that is neither Whole nor Cancelled.
    static QString describe(Result result, const QByteArray &name, qint64 size);

    // A run over the storage (a listing, an export, a record's boreholes or
    // sequences): while a Watch of it lives, the storage follows what the line
    // says of its commands (LineSilence: two in a row unanswered, the in-step
    // exchange included, whatever was read); once it is silent every read
    // gives Unanswered at once, until the last Watch goes.
    class Watch {
    public:
        explicit Watch(const Storage &storage);
        ~Watch();
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;

    private:
        const Storage &m_storage;
    };
    bool silent() const { return m_silence.silent(); }
    // After a read that failed: whether the line ended the run (dropped, or
    // silent). A last command unanswered asks the line once first; answered,
    // the failure is the record's own on a live line.
    bool lineEnded() const;

    const std::shared_ptr<P3Protocol> &p3() const { return m_p3; }
    const std::shared_ptr<P13Protocol> &p13() const { return m_p13; }

private:
    // A request's end: Whole when it succeeded, else Unanswered or `failed` as
    // the line said of the commands since `request` began.
    static Result asked(bool ok, const LineSilence &request, Result failed);

    std::shared_ptr<P3Protocol> m_p3;
    std::shared_ptr<P13Protocol> m_p13;
    mutable LineSilence m_silence;
    mutable int m_watches = 0;
};

} // namespace qx07

#endif
