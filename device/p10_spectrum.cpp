/*
 * Keeps the pile-up count and the kind as dynamic properties, so code that holds a plain Spectrum
 * can read them by name, as += does with its argument.
 */
#include "device/p10_spectrum.h"

#include <QVariant>

const char *const P10Spectrum::KindSecond = "Second";
const char *const P10Spectrum::KindStabilization = "Stabilization";

P10Spectrum::P10Spectrum(const QVector<int> &data, unsigned int live, unsigned int clock, unsigned int total,
                         unsigned int sequence, float fwhm, uint32_t pileup, const QString &kind)
    : Spectrum(data, live, clock, total, sequence, fwhm)
{
    setProperty("pileup", QVariant::fromValue<uint>(pileup));
    setProperty("type", kind);
}

P10Spectrum::P10Spectrum(const P10Spectrum &other) : Spectrum(other) {}

P10Spectrum::~P10Spectrum() = default;

Spectrum &P10Spectrum::operator+=(const Spectrum &other)
{
    Spectrum::operator+=(other);
    QVariant p = other.property("pileup");
    // An argument without the property leaves the count alone; the sum wraps at 2^32.
    if (p.isValid()) setProperty("pileup", QVariant::fromValue<uint>(pileup() + p.toUInt()));
    // Works one way: a stabilisation spectrum stays one when a one-second spectrum is added.
    if (other.property("type").toString() == QLatin1String(KindStabilization) &&
        kind() == QLatin1String(KindSecond))
        setProperty("type", QString::fromLatin1(KindStabilization));
    return *this;
}

uint32_t P10Spectrum::pileup() const { return property("pileup").toUInt(); }

QString P10Spectrum::kind() const { return property("type").toString(); }
