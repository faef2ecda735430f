/*
 * Extends Spectrum with three plain values that copying and assignment carry along after the base
 * part, while addition replaces them.
 */
#include "device/p7_spectrum.h"

#include <QVariant>

P7Spectrum::P7Spectrum(const QVector<int> &counts, unsigned int live, unsigned int real, unsigned int total,
                       unsigned int sequence, unsigned int total1, unsigned int total2, unsigned int adcNum)
    : Spectrum(counts, live, real, total, sequence, 0.0f), m_total1(total1), m_total2(total2), m_adc_num(adcNum)
{
}

P7Spectrum::P7Spectrum(const P7Spectrum &other)
    : Spectrum(other), m_total1(other.m_total1), m_total2(other.m_total2), m_adc_num(other.m_adc_num)
{
}

P7Spectrum &P7Spectrum::operator=(const P7Spectrum &other)
{
    if (this == &other) return *this;
    Spectrum::operator=(other);
    m_total1 = other.m_total1;
    m_total2 = other.m_total2;
    m_adc_num = other.m_adc_num;
    return *this;
}

P7Spectrum::~P7Spectrum() = default;

Spectrum &P7Spectrum::operator+=(const Spectrum &other)
{
    Spectrum::operator+=(other);
    // Read by property name because other may be a plain Spectrum: a property it lacks comes back
    // invalid and the own value stays. With total1 at 500, adding a spectrum with 300 leaves 300,
    // not 800.
    for (const char *name : {"total1", "total2", "adc_num"}) {
        const QVariant v = other.property(name);
        if (v.isValid()) setProperty(name, v);
    }
    return *this;
}
