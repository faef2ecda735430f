#ifndef ORVANE_DEVICE_P6_PROTOCOL_H
#define ORVANE_DEVICE_P6_PROTOCOL_H

#include "device/p6_comm.h"
#include "device/protocol.h"

#include <QMetaType>
#include <QString>

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<P6_live_meas_data>)

namespace device_detail {
// Event 9302 (connection thread): posts the live reading to the device given as
// user data. A payload shorter than the record is dropped.
int P6EventSpect(int conn, PXX_context *ctx, const PXX_frame *frame, void *user);
} // namespace device_detail

// The QX-03v2 generation (device types 10 and 5) for the GUI thread. Every method
// waits for the instrument and is true exactly when its command succeeded; outputs
// are written only then. Live readings arrive as spectrumData.
class P6Protocol : public Protocol {
    Q_OBJECT
public:
    enum FileType { Measurement = 0, Note = 1, Auxiliary = 2, Auxiliary2 = 3 };

    P6Protocol();
    ~P6Protocol() override;

    int type() const override { return 10; }
    // Hooks event 9302.
    void bind(int connId, QThread *thread) override;

    bool getStatus(P6_status &status) const;
    bool getParams(P6_params &params) const;
    bool setParams(P6_params &params) const;
    // P6_ENTRIES_PER_LIST slots from index `first`.
    bool getMeasLogEntryList(int first, P6_entry_table_rec *entries) const;
    bool clearLogs() const;
    bool measure(int &value) const;
    bool sendEvent(int code) const;
    bool setState(int state) const;
    bool getState(int *state) const;
    bool getModelRev(int *rev) const;
    bool setModelRev(int rev) const;
    // text: P6_MEMORY_TEXT bytes, zero-padded (not terminated when the text fills it).
    bool getMemoryUsage(unsigned int &used, unsigned char *text) const;
    // image: P6_SCREEN_SIZE bytes.
    bool getScreen(unsigned char *image) const;
    // One 8210: operation P6_FILE_*, at most P6_WRITE_MAX bytes.
    bool writeFile(const QString &name, int operation, unsigned char *data, int length) const;
    bool fileInfo(const QString &name, int &size) const;
    // Reads `length` bytes from offset `start` in chunks of at most 450 bytes; ends
    // early (true) at the end of the file. total (may be null) gets the bytes read.
    bool readFile(const QString &name, unsigned char *buffer, int start, int length, int *total) const;
    // "meas/meas0007.dat" and its siblings; measurement -1 is "meas/last.dat".
    static QString filename(FileType type, int number);
    // True only when the whole measurement arrived.
    bool getMeasLogEntry(int number, P6_meas_log_entry &entry) const;
    // Deletes the measurement, note and auxiliary files of a measurement; true only
    // when none of them is left on the instrument.
    bool deleteEntry(int number) const;

public slots:
    bool receiveData(QVariant &data) override;

signals:
    void spectrumData(std::shared_ptr<P6_live_meas_data> data);

private:
    friend int device_detail::P6EventSpect(int, PXX_context *, const PXX_frame *, void *);
    bool deleteFile(const QString &name) const;
};

#endif
