#ifndef ORVANE_DEVICE_P5_PROTOCOL_H
#define ORVANE_DEVICE_P5_PROTOCOL_H

#include "device/p5_comm.h"
#include "device/protocol.h"

#include <QString>

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<P5_live_meas_data>)

// The first QX-03 firmware for the GUI thread. No device type builds it (the QX-03
// is served by P6Protocol); it is complete and binds like every protocol. Every
// command method waits for the reply and is true exactly when the command succeeded;
// outputs are written only then. Live measurements (event 9302) arrive as spectrumData.
class P5Protocol : public Protocol {
    Q_OBJECT
public:
    P5Protocol();
    ~P5Protocol() override;

    int type() const override { return 5; }
    void bind(int connId, QThread *deviceThread) override;

    bool getStatus(P5_status &status) const;
    bool getParams(P5_params &params) const;
    bool setParams(const P5_params &params) const;  // the first 96 bytes
    bool getMeasLogEntryList(int first, P5_entry_table_rec *list) const;
    bool getMeasLogEntry(int number, P5_meas_log_entry *entry) const;
    bool getNoteInfo(int note, int &info) const;
    // Up to length bytes from offset into buffer; *count (when given) the bytes copied.
    bool getNote(int note, void *buffer, int offset, int length, int *count) const;
    bool deleteEntry(int number) const;
    bool clearLogs() const;
    bool measure(int &value) const;
    bool sendEvent(int code) const;
    bool setState(int state) const;
    bool getState(int *state) const;
    bool setModelRev(int word) const;
    bool getModelRev(int *word) const;
    // text: a buffer of P5_MEMORY_TEXT_MAX (2044) bytes, zero-padded.
    bool getMemoryUsage(unsigned int &used, unsigned char *text) const;
    // name: UTF-8, at most 32 bytes sent; length at most P5_FILE_WRITE_MAX.
    bool writeFile(const QString &name, int operation, const void *data, int length) const;
    // One request: up to length bytes from offset; *count (when given) the bytes copied.
    bool readFile(const QString &name, void *buffer, int offset, int length, int *count) const;

    // The record of an event 9302 frame (any thread); null (and a log line) for a
    // payload shorter than it.
    static std::shared_ptr<P5_live_meas_data> decodeLiveMeas(int conn, const PXX_frame *frame);

public slots:
    bool receiveData(QVariant &data) override;

signals:
    void spectrumData(std::shared_ptr<P5_live_meas_data> data);
};

#endif
