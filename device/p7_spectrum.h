#ifndef ORVANE_DEVICE_P7_SPECTRUM_H
#define ORVANE_DEVICE_P7_SPECTRUM_H

#include "device/spectrum.h"

// A live HZ-4 spectrum: a Spectrum with the totals of both detectors and the number
// of the detector that measured, readable as the properties "total1", "total2" and
// "adc_num". Adding another spectrum takes its three values over instead of summing.
class P7Spectrum : public Spectrum {
    Q_OBJECT
    Q_PROPERTY(uint total1 READ total1 WRITE setTotal1)
    Q_PROPERTY(uint total2 READ total2 WRITE setTotal2)
    Q_PROPERTY(uint adc_num READ adcNum WRITE setAdcNum)
public:
    P7Spectrum(const QVector<int> &counts, unsigned int live, unsigned int real, unsigned int total,
               unsigned int sequence, unsigned int total1, unsigned int total2, unsigned int adcNum);
    P7Spectrum(const P7Spectrum &other);
    P7Spectrum &operator=(const P7Spectrum &other);
    ~P7Spectrum() override;

    // Adds as Spectrum does, then replaces total1, total2 and adc_num with each of
    // the other's that is set.
    Spectrum &operator+=(const Spectrum &other) override;

    unsigned int total1() const { return m_total1; }
    void setTotal1(unsigned int v) { m_total1 = v; }
    unsigned int total2() const { return m_total2; }
    void setTotal2(unsigned int v) { m_total2 = v; }
    unsigned int adcNum() const { return m_adc_num; }
    void setAdcNum(unsigned int v) { m_adc_num = v; }

private:
    unsigned int m_total1 = 0;
    unsigned int m_total2 = 0;
    unsigned int m_adc_num = 0;
};

#endif
