#ifndef ORVANE_DEVICE_P13_PROTOCOL_H
#define ORVANE_DEVICE_P13_PROTOCOL_H

#include "device/p13_comm.h"
#include "device/protocol.h"

#include <QString>

// The QX-07 generation (device type 13) for the GUI thread. Every method waits for
// the instrument and is true exactly when its command or transfer succeeded;
// outputs are written only then unless a method says otherwise. No events.
class P13Protocol : public Protocol {
    Q_OBJECT
public:
    P13Protocol();
    ~P13Protocol() override;

    int type() const override { return 13; }
    void bind(int connId, QThread *thread) override;

    bool getStatus(P13_status &status) const;
    bool getParams(P13_params &params) const;
    bool setParams(const P13_params &params) const;
    bool getModelRev(int *rev) const;
    bool setModelRev(int rev) const;
    // Reads "log/info" into the table; a file shorter than the table leaves the rest
    // of the caller's table as it was. On failure the table is not touched.
    bool readTableRecord(P13_record_table &table) const;
    // size is set to 0 first; the int argument is not sent.
    bool getMeasFileInfo(char *name, int, int &size) const;
    // Reads at most `maximum` bytes of the named file, opened with (first, second),
    // into buffer; read is set to 0 first and receives the bytes read.
    bool readMeasFile(char *name, char *buffer, int maximum, int first, int second, int &read) const;
    // Record number 0 deletes every record.
    bool deleteRecord(int number) const;
    // status receives the reply's status byte (non-zero: no head connected).
    bool getHeadInfo(P13_head_info *info, int *status) const;
    bool setHeadInfo(P13_head_info *info, int *status) const;
    bool getHeadParams(P13_head_calib *calib, int index) const;
    bool setHeadParams(P13_head_calib *calib, int index) const;
    // Table number 1 to 10.
    bool getConcLut(P13_conc_lut *lut, int number) const;
    bool setConcLut(P13_conc_lut *lut, int number) const;
    bool getIpWindows(char *buffer, int length, int number) const;
    bool setIpWindows(char *buffer, int length, int number) const;
    bool getIpWindowsLen(char *name, unsigned int *size) const;
    // False when the memory card's size could not be read.
    bool getSdRawSectors(unsigned int *sectors) const;
    // buffer holds count x 512 bytes.
    bool getSdRawData(unsigned int first, unsigned int count, char *buffer, unsigned int *bytes) const;
    // The memory-card file system: operation P13_FILE_* as the commit's first
    // argument and the length as its second; length 0 sends only the commit.
    bool writeFile(const QString &name, int operation, unsigned char *data, int length) const;
    bool getGpsScanner(P13_gps_scanner_data *data) const;
    bool recreateDataPartition() const;
    bool resetTableRecord(int firstId) const;
};

#endif
