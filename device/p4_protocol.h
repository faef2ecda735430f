#ifndef ORVANE_DEVICE_P4_PROTOCOL_H
#define ORVANE_DEVICE_P4_PROTOCOL_H

#include "device/p4_comm.h"
#include "device/protocol.h"

#include <QString>

// The BW-3x command set for the GUI thread (beside P2Protocol and P3Protocol on the
// same device). Every command method waits for the reply and is true exactly when
// the command succeeded; outputs are written only then. The instrument sends no
// events. Counts inside log entries (survey samples, identification peaks and
// nuclides) are clamped to the arrays of the record.
class P4Protocol : public Protocol {
    Q_OBJECT
public:
    // Feature bits of the model table; the consoles ask only for BGO (0x20).
    enum ModelFeature : unsigned {
        Feature01 = 0x01,
        Feature02 = 0x02,
        Feature04 = 0x04,
        Feature08 = 0x08,
        Feature10 = 0x10,
        FeatureBGO = 0x20,
        Feature40 = 0x40,
        Feature80 = 0x80,
    };
    typedef unsigned ModelFeats;

    // The remote button presses of sendEvent.
    enum EventType { ShortPress = 1, LongPress = 2 };

    // The display image: 128 x 64 pixels, 16 bytes a row, most significant bit first.
    struct Screen {
        unsigned char data[P4_SCREEN_LEN];
    };

    P4Protocol();
    ~P4Protocol() override;

    int type() const override { return 4; }

    // The model name of the low byte of the model revision word; empty when unknown.
    static QString getModelName(int model);
    // True when the model has every requested feature (and for no bit requested).
    static bool modelHasFeature(int model, ModelFeats features);

    bool getParams(P4_params &params) const;
    bool setParams(const P4_params &params) const;  // writes the first 488 bytes
    bool getStatus(P4_status &status) const;
    bool getStabLogNumEntries(int &count, int &position) const;
    bool getStabLogEntry(int index, int position, int part, P4_stab_log_entry &entry) const;
    bool getAssayLogNumEntries(int &count, int &position) const;
    bool getAssayLogEntry(int index, int position, int part, P4_assay_log_entry &entry) const;
    // P4_LOG_* bits; `result` (may be null) gets the link's code: 0 cleared, 1
    // refused, 255 unanswered (whether it cleared is not known), -1 not sent.
    bool clearLogs(int mask, int *result = nullptr) const;
    bool getSurveyLogNumEntries(int &count, int &position) const;
    bool getSurveyLogEntry(int index, int position, P4_survey_log_entry &entry) const;
    bool getSpectLogNumEntries(int selector, int &count, int &position) const;
    bool getSpectLogEntry(int index, int position, int part, P4_spect_log_entry &entry) const;
    bool getLogList(P4_log_list &list) const;
    bool setLogList(const P4_log_list &list) const;
    bool getGPSCoords(PXX_gps_coords &coords, int *altitude = nullptr) const;
    bool getIdentLogNumEntries(int &count, int &position) const;
    // part 0 fills ident, any other part spect (the record for the part must be given).
    bool getIdentLogEntry(int index, int position, int part, P4_ident_log_entry *ident,
                          P4_spect_log_entry *spect) const;
    bool sendEvent(EventType event) const;
    bool offPMT(bool off) const;
    bool getScreen(Screen &screen) const;
    bool clearNucLib() const;
    // At most 64 bytes; a longer chunk fails without sending.
    bool writeNucLib(unsigned short offset, unsigned short length, const unsigned char *data) const;
    bool readNucLib(unsigned short offset, unsigned short length, unsigned char *buffer, int size) const;
    bool testNucLib() const;
    bool getAirSpectLogNumEntries(int &count, int &position) const;
    bool getAirSpectLogEntry(int index, int position, P4_airspect_log_entry &entry) const;
    // used: the instrument's usage figure; buffer: up to size (at most 2044) bytes of
    // its text. False without sending when buffer is null.
    bool memoryUsage(int &used, unsigned char *buffer, int size) const;
};

#endif
