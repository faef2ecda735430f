#ifndef ORVANE_DEVICE_P3_PROTOCOL_H
#define ORVANE_DEVICE_P3_PROTOCOL_H

#include "device/protocol.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdint>

// The command set every instrument shares, for the GUI thread. Every method waits
// for the reply and is true exactly when the command succeeded; outputs are written
// only then. Texts are at most 8 characters, empty on failure.
class P3Protocol : public Protocol {
    Q_OBJECT
public:
    // The model revision word; its meaning is the instrument family's.
    struct Revision {
        uint32_t value = 0;
        uint8_t byte(int i) const { return uint8_t(value >> (8 * (i & 3))); }
    };

    P3Protocol();
    ~P3Protocol() override;

    int type() const override { return 3; }

    QString getFWVersion() const;
    // The same into `version`: whether it was read (an empty text may be read).
    bool getFWVersion(QString &version) const;
    // The serial number, with the ordinary command time-out (1 s), so that a link
    // with a long round trip (Bluetooth, a slow serial adaptor) reads it; empty when
    // it cannot be read.
    QString getSerial() const;
    // The same into `serial`: whether it was read.
    bool getSerial(QString &serial) const;
    // The same call as getSerial(), under the name the exports use for the serial
    // they name their folders and files with.
    QString readSerial() const { return getSerial(); }
    // The UTF-8 bytes of the text, cut or padded with zero bytes to 8.
    bool setSerial(const QString &serial) const;
    // Sets date and time (0 ms) of the object on success; leaves it unchanged else.
    bool getTime(QDateTime &time) const;
    bool setTime(const QDateTime &time) const;
    bool getModelRev(Revision &rev) const;
    bool setModelRev(const Revision &rev) const;
    // Erases the external flash (up to 180 s); pageSize receives the reply's value,
    // the page size the instrument writes with.
    bool eraseExtFlash(int &pageSize) const;
    // 64 bytes into buffer.
    bool readExtFlash(short page, unsigned char *buffer) const;
    // One page: the page number and `length` data bytes (at most 65532).
    bool writeExtFlash(short page, const unsigned char *data, unsigned int length) const;
    // Programs the image now held in the external flash (up to 50 s). `result`,
    // when given, gets the frame layer's result (PXX_RESULT_NO_REPLY: no answer in
    // time). May run on a thread of its own while the GUI thread waits for it.
    // `request`, when given, gets the token of the command's request while it
    // waits, for the thread that may give it up.
    bool flashFW(bool scrambled, unsigned int checksum, int *result = nullptr,
                 std::atomic<unsigned> *request = nullptr) const;
    // From another thread: the flashFW whose request is `request` ends now with no
    // reply, if it still waits; no other command on the line is touched.
    bool giveUpFlashFW(unsigned request) const;
    // True once the request was written; no reply is awaited.
    bool restart() const;
};

#endif
