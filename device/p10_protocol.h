#ifndef ORVANE_DEVICE_P10_PROTOCOL_H
#define ORVANE_DEVICE_P10_PROTOCOL_H

#include "device/p10_comm.h"
#include "device/p10_spectrum.h"
#include "device/p8_protocol.h"

#include <QMetaType>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

Q_DECLARE_METATYPE(P10_status)
Q_DECLARE_METATYPE(P10_stab_log_entry)

namespace device_detail {

// Reads status, live spectra and stabilisation-log entries on the device's idle
// thread. Each read holds the protocol's mutex; results leave as queued signals.
class P10AsyncHandler : public QObject {
    Q_OBJECT
public:
    // Reads "run/status" once as the status last published (all zero when that fails).
    // `asked` is set while a pass is asked for and has not begun; `needed` holds
    // the spectrum kinds the open measurement needs (P10Protocol::setSpectraNeeded).
    P10AsyncHandler(int connId, std::shared_ptr<std::recursive_mutex> mutex, std::shared_ptr<std::atomic<bool>> asked,
                    std::shared_ptr<std::atomic<int>> needed = nullptr);
    ~P10AsyncHandler() override;

public slots:
    // One pass: the status, then the spectra when the spectrum counter grew, the
    // newest log entry when the log counter grew, and the status itself when its
    // counter grew. The spectra the open measurement needs come first; the others
    // only while the line keeps up with the seconds (no newer status was
    // announced during the pass), so a slow line takes the needed one of as many
    // seconds as it can.
    void readStatus();
    // Log entry (index, base), unless the instrument is busy with its log.
    void stabLogRead(uint32_t index, uint32_t base);

signals:
    void spectrumSecLin(std::shared_ptr<Spectrum> spectrum);
    void spectrumSecRaw(std::shared_ptr<Spectrum> spectrum);
    void spectrumStab(std::shared_ptr<Spectrum> spectrum);
    void statusChanged(P10_status status);
    void stabEntryAdded(P10_stab_log_entry entry);
    void stabLogEntry(P10_stab_log_entry entry);

private:
    std::shared_ptr<Spectrum> readSpectrum(int kind);
    void emitSpectrum(int kind, const std::shared_ptr<Spectrum> &spectrum);

    int m_conn;
    P10_status m_status;
    std::shared_ptr<std::recursive_mutex> m_mutex;
    std::shared_ptr<std::atomic<bool>> m_asked;
    std::shared_ptr<std::atomic<int>> m_needed;
};

} // namespace device_detail

// The VN-20 generation (device type 9) on its device files. Synchronous methods for
// the GUI thread; status, spectra and stabilisation-log entries arrive as signals
// from a worker on the device's idle thread, which makes one pass after each
// status-information event announcing a new status (state 88). State 0 in that
// event closes the connection.
class P10Protocol : public P8Protocol {
    Q_OBJECT
public:
    // The instrument's stabilisation states, written to and read from "run/stab".
    enum StabState : uint32_t {
        StabOff = 0,          // while an uncorrected spectrum is measured
        StabOn = 1,           // the normal state
        StabSuppressed = 2,   // while the console measures
        StabOnStabilised = 9, // after an accepted stabilisation
    };
    // Kinds of the files getFilePath names.
    enum DeviceFilePaths {
        SpecSecLin = 1,   // "run/spec/sec512"
        SpecSecRaw = 2,   // "run/spec/sec1024"
        SpecStab = 4,     // "run/spec/stab512"
        StatusFile = 8,   // "run/status"
    };

    P10Protocol();
    ~P10Protocol() override;

    int type() const override { return 9; }
    // Hooks event 9405; with a thread, creates the worker there.
    void bind(int connId, QThread *thread) override;
    void unbind() override;

    // The spectra (kinds SpecSecLin, SpecSecRaw, SpecStab) the open measurement
    // needs from each pass: read first, and read whatever the line's pace. The
    // others are read only while the line keeps up. All three by default.
    void setSpectraNeeded(int kinds);
    int spectraNeeded() const { return m_needed->load(); }
    static constexpr int kAllSpectra = SpecSecLin | SpecSecRaw | SpecStab;

    bool getParams(P10_params &params) const;
    bool setParams(const P10_params &params) const;
    bool getMCAParams(P10_mca_params &mca) const;
    bool setMCAParams(const P10_mca_params &mca) const;
    bool getStab(StabState &state) const;
    bool setStab(StabState state) const;
    bool getStatus(P10_status &status);
    bool readStatus(P10_status &status) const;
    bool stabLogClear() const;
    bool stabLogInfo(unsigned int &busy, unsigned int &count, unsigned int &head, unsigned int &oldestId) const;
    // Zeroes the entry, then reads entry (index, base).
    bool stabLogRead(unsigned int index, unsigned int base, P10_stab_log_entry &entry) const;
    // Hands the read to the worker: true when there is one; the entry arrives as
    // stabLogEntry.
    bool stabLogRead(unsigned int index, unsigned int base) const;
    // See P10_energy_calib; false (nothing changed) when it has no result. *held
    // (may be null) tells whether a value was held to its field's range.
    bool energyCalib(float wantA, float wantB, float foundA, float foundB, float exponent, unsigned short &hv,
                     short &offset, short &gain, int &hvChanged, bool *held = nullptr) const;

    QString getModelName(int) const { return QStringLiteral("VN-20"); }
    // The file of the first kind bit set (1, 2, 4, 8); empty when none is.
    static QString getFilePath(DeviceFilePaths kind);
    // False for an all-zero entry and for one whose byte sum equals its id.
    static bool isLogEntryValid(const P10_stab_log_entry &entry);

public slots:
    bool receiveData(QVariant &data) override;

signals:
    void spectrumSecLin(std::shared_ptr<Spectrum> spectrum);
    void spectrumSecRaw(std::shared_ptr<Spectrum> spectrum);
    void spectrumStab(std::shared_ptr<Spectrum> spectrum);
    void statusChanged(P10_status status);
    void stabEntryAdded(P10_stab_log_entry entry);
    void stabLogEntry(P10_stab_log_entry entry);
    // Requests to the worker.
    void readStatus();
    void stabLogEntryRead(uint32_t index, uint32_t base);

private:
    // The worker's results reach the receivers as the device's events do: in order,
    // and none while a command's wait runs events (PXXWait), so that no receiver
    // sends a command into that wait.
    void hold(std::function<void()> result);
    Q_INVOKABLE void handOnResults();

    QPointer<device_detail::P10AsyncHandler> m_worker;
    std::deque<std::function<void()>> m_results;
    // A pass asked for and not begun takes in every later announcement: on a line
    // slower than the announcements, passes do not pile up behind each other.
    std::shared_ptr<std::atomic<bool>> m_status_asked = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> m_needed = std::make_shared<std::atomic<int>>(kAllSpectra);
};

#endif
