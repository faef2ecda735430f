#include "device/spectrum.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace {

// Adds with 32-bit wrap-around, as the instruments' own sums do, without
// signed-overflow trouble.
inline int wrappingAdd(int a, int b)
{
    return static_cast<int>(static_cast<unsigned int>(a) + static_cast<unsigned int>(b));
}

inline float deadTimePercent(float live, float clock)
{
    const float eps = std::numeric_limits<float>::epsilon();
    return (1.0f - live / std::max(clock, eps)) * 100.0f;
}

// Qt keeps a few internal dynamic properties of its own under this prefix.
inline bool isQtInternalProperty(const QByteArray &name)
{
    return name.startsWith("_q_");
}

} // namespace

Spectrum::Spectrum(unsigned long long n)
{
    const int count = static_cast<int>(static_cast<unsigned int>(n));
    if (count > 0) m_data.fill(0, count);
    m_channels = 1024;
    metaTypeId();
}

Spectrum::Spectrum(const QVector<int> &data, unsigned int live, unsigned int clock,
                   unsigned int total, unsigned int sequence, float fwhm)
    : m_live_time(live), m_clock_time(clock), m_total_count(total), m_sequence_number(sequence),
      m_fwhm_cs137(fwhm), m_sum_cache(SumNotComputed), m_data(data), m_channels(data.size())
{
    metaTypeId();
}

Spectrum::Spectrum(const Spectrum &other) : QObject(nullptr)
{
    copyFields(other);
    copyDynamicProperties(other);
}

Spectrum &Spectrum::operator=(const Spectrum &other)
{
    if (this == &other) return *this;
    copyFields(other);
    copyDynamicProperties(other);
    return *this;
}

Spectrum::~Spectrum() = default;

void Spectrum::copyFields(const Spectrum &o)
{
    m_live_time = o.m_live_time;
    m_clock_time = o.m_clock_time;
    m_total_count = o.m_total_count;
    m_sequence_number = o.m_sequence_number;
    m_fwhm_cs137 = o.m_fwhm_cs137;
    m_sum_cache = SumNotComputed;
    m_data = o.m_data;
    m_type = o.m_type;
    m_acc_total_count = o.m_acc_total_count;
    m_neutrons_total = o.m_neutrons_total;
    m_geiger_total = o.m_geiger_total;
    m_dose = o.m_dose;
    m_dr_summ = o.m_dr_summ;
    m_channels = o.m_channels;
    m_cs_calib_status = o.m_cs_calib_status;
    m_cs_calib_result = o.m_cs_calib_result;
    m_act_sample = o.m_act_sample;
    m_total_sample = o.m_total_sample;
    m_finished = o.m_finished;
}

void Spectrum::copyDynamicProperties(const Spectrum &other)
{
    // A copy is the other spectrum: properties it lacks go, its own come over.
    const QList<QByteArray> mine = dynamicPropertyNames();
    for (const QByteArray &name : mine) {
        if (!isQtInternalProperty(name)) setProperty(name.constData(), QVariant());
    }
    const QList<QByteArray> theirs = other.dynamicPropertyNames();
    for (const QByteArray &name : theirs) {
        if (!isQtInternalProperty(name)) setProperty(name.constData(), other.property(name.constData()));
    }
}

Spectrum &Spectrum::operator+=(const Spectrum &other)
{
    m_live_time += other.m_live_time;
    m_clock_time += other.m_clock_time;
    m_total_count += other.m_total_count;
    m_sequence_number = ~0ULL;
    m_sum_cache = SumNotComputed;

    const int n = m_data.size();
    const int m = other.m_data.size();
    if (n == 0 || m == 0) return *this;

    // Adding a spectrum to itself must read the counts as they were before.
    const QVector<int> src = other.m_data;
    int *dst = m_data.data();
    if (n == m) {
        for (int i = 0; i < n; ++i) dst[i] = wrappingAdd(dst[i], src[i]);
        return *this;
    }

    // A finer spectrum is sampled, not summed (2048 into 1024 adds the even
    // channels); a coarser one is repeated. Single precision, as the
    // instruments' consoles always did it.
    const float ratio = static_cast<float>(m) / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        const float pos = static_cast<float>(i) * ratio;
        int j = static_cast<int>(pos);
        if (j >= m) j = m - 1;  // rounding of the product must not step past the end
        dst[i] = wrappingAdd(dst[i], src[j]);
    }
    return *this;
}

void Spectrum::setData(const QVector<int> &data)
{
    m_data = data;
    m_sum_cache = SumNotComputed;
}

int Spectrum::sum() const
{
    if (m_sum_cache != SumNotComputed) return m_sum_cache;
    int s = 0;
    for (int v : m_data) s = wrappingAdd(s, v);
    m_sum_cache = s;
    return s;
}

float Spectrum::deadTime() const
{
    // The full 64-bit times: a long measurement in microseconds passes 2^32.
    return deadTimePercent(static_cast<float>(m_live_time), static_cast<float>(m_clock_time));
}

void Spectrum::clear()
{
    m_live_time = 0;
    m_clock_time = 0;
    m_total_count = 0;
    m_fwhm_cs137 = 0.0f;
    m_neutrons_total = 0;
    m_geiger_total = 0;
    m_dose = 0.0f;
    m_dr_summ = 0.0f;
    m_cs_calib_status = 0;
    m_cs_calib_result = 0;
    m_finished = 0;
    m_sum_cache = 0;
    m_sequence_number = ~0ULL;
    m_type = 0xFFFFFFFFu;
    m_data.fill(0);
    // The accumulated total, the channel count field and the progress fields stay.
}

int Spectrum::metaTypeId()
{
    static const int id = [] {
        const int i = qRegisterMetaType<std::shared_ptr<Spectrum>>("std::shared_ptr<Spectrum>");
        // The name the instruments' consoles have always used in string-based
        // signal connections.
        qRegisterMetaType<std::shared_ptr<Spectrum>>("std::tr1::shared_ptr<Spectrum>");
        return i;
    }();
    return id;
}

float deadTime(unsigned int live, unsigned int clock)
{
    return deadTimePercent(static_cast<float>(live), static_cast<float>(clock));
}
