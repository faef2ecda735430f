#ifndef ORVANE_DEVICE_SPECTRUM_H
#define ORVANE_DEVICE_SPECTRUM_H

#include <QMetaType>
#include <QObject>
#include <QVector>

#include <memory>

// One gamma spectrum: the counts per channel together with the times, totals and
// status values an instrument reports with it. Protocol event handlers build it on
// the connection thread and hand it on in a std::shared_ptr; from then on only the
// GUI thread touches it.
//
// It is a QObject so that callers can hang dynamic properties on it ("neutrons",
// "label", "negative_values"), yet it copies like a value: a copy carries every
// field and every dynamic property, with a fresh object base and no parent.
class Spectrum : public QObject {
    Q_OBJECT
public:
    // The value of the sum cache that means "not computed".
    static constexpr int SumNotComputed = 2147483647;

    // n zero channels when n, taken as a 32-bit signed value, is positive, else
    // none. The nominal channel count is 1024 whatever n is; the sum cache is 0.
    explicit Spectrum(unsigned long long n = 0);
    Spectrum(const QVector<int> &data, unsigned int live, unsigned int clock,
             unsigned int total, unsigned int sequence, float fwhm);
    Spectrum(const Spectrum &other);
    Spectrum &operator=(const Spectrum &other);
    ~Spectrum() override;

    // Adds the other's times and total and its counts; with unequal channel
    // counts channel i takes the other's channel trunc(i * m / n) (see the .cpp).
    virtual Spectrum &operator+=(const Spectrum &other);

    unsigned long long liveTime() const { return m_live_time; }
    void setLiveTime(unsigned int v) { m_live_time = v; }
    unsigned long long clockTime() const { return m_clock_time; }
    void setClockTime(unsigned int v) { m_clock_time = v; }
    unsigned long long totalCount() const { return m_total_count; }
    void setTotalCount(unsigned int v) { m_total_count = v; }
    unsigned long long sequenceNumber() const { return m_sequence_number; }
    void setSequenceNumber(unsigned int v) { m_sequence_number = v; }

    // Full-width forms for sources whose times exceed 32 bits (files, graph slots).
    void setLiveTime64(unsigned long long v) { m_live_time = v; }
    void setClockTime64(unsigned long long v) { m_clock_time = v; }

    float fwhmCs137() const { return m_fwhm_cs137; }
    void setFwhmCs137(float v) { m_fwhm_cs137 = v; }
    unsigned int type() const { return m_type; }
    void setType(unsigned int v) { m_type = v; }
    unsigned long long accTotalCnt() const { return m_acc_total_count; }
    void setAccTotalCnt(unsigned int v) { m_acc_total_count = v; }
    int neutronsTotal() const { return m_neutrons_total; }
    void setNeutronsTotal(int v) { m_neutrons_total = v; }
    int geigerTotal() const { return m_geiger_total; }
    void setGeigerTotal(int v) { m_geiger_total = v; }
    float dose() const { return m_dose; }
    void setDose(float v) { m_dose = v; }
    float dr_summ() const { return m_dr_summ; }
    void setDRSum(float v) { m_dr_summ = v; }
    int channels() const { return m_channels; }
    void setChannels(int v) { m_channels = v; }
    int csCalibStatus() const { return m_cs_calib_status; }
    void setCsCalibStatus(int v) { m_cs_calib_status = v; }
    int csCalibResult() const { return m_cs_calib_result; }
    void setCsCalibResult(int v) { m_cs_calib_result = v; }
    int actSample() const { return m_act_sample; }
    void setActSample(int v) { m_act_sample = v; }
    int totalSample() const { return m_total_sample; }
    void setTotalSample(int v) { m_total_sample = v; }
    int finished() const { return m_finished; }
    void setFinished(int v) { m_finished = v; }

    // Number of counts held; may differ from channels().
    unsigned long long size() const { return static_cast<unsigned long long>(m_data.size()); }
    const QVector<int> &data() const { return m_data; }
    // Replaces the counts and drops the cached sum; channels() stays.
    void setData(const QVector<int> &data);

    // Sum of the counts (32-bit, wrapping), cached until the counts change.
    int sum() const;
    // Dead time in percent: (1 - live / max(clock, 2^-23)) * 100 in single precision.
    float deadTime() const;
    // Zeroes counts (keeping their number), times, totals and status values; see the .cpp.
    void clear();

    // The meta-type id of std::shared_ptr<Spectrum>; registers it (and its older
    // spelling used by string-based connections) on first call.
    static int metaTypeId();

private:
    void copyFields(const Spectrum &other);
    void copyDynamicProperties(const Spectrum &other);

    unsigned long long m_live_time = 0;
    unsigned long long m_clock_time = 0;
    unsigned long long m_total_count = 0;
    unsigned long long m_sequence_number = 0;
    float m_fwhm_cs137 = 0.0f;
    mutable int m_sum_cache = 0;
    QVector<int> m_data;
    unsigned int m_type = 0;
    unsigned long long m_acc_total_count = 0;
    int m_neutrons_total = 0;
    int m_geiger_total = 0;
    float m_dose = 0.0f;
    float m_dr_summ = 0.0f;
    int m_channels = 0;
    int m_cs_calib_status = 0;
    int m_cs_calib_result = 0;
    int m_act_sample = 0;
    int m_total_sample = 0;
    int m_finished = 0;
};

// Dead time in percent from two 32-bit times, as Spectrum::deadTime.
float deadTime(unsigned int live, unsigned int clock);

Q_DECLARE_METATYPE(std::shared_ptr<Spectrum>)

#endif
