#ifndef ORVANE_DEVICE_P10_SPECTRUM_H
#define ORVANE_DEVICE_P10_SPECTRUM_H

#include "device/spectrum.h"

#include <QString>

#include <cstdint>

// A live spectrum of the VN-20 generation: a Spectrum with the dynamic properties
// "pileup" (unsigned pile-up count) and "type" ("Second" for the one-second spectra,
// "Stabilization" for the stabilisation spectrum). It travels as
// std::shared_ptr<Spectrum>; copies keep both properties.
class P10Spectrum : public Spectrum {
    Q_OBJECT
public:
    static const char *const KindSecond;         // "Second"
    static const char *const KindStabilization;  // "Stabilization"

    P10Spectrum(const QVector<int> &data, unsigned int live, unsigned int clock, unsigned int total,
                unsigned int sequence, float fwhm, uint32_t pileup, const QString &kind);
    P10Spectrum(const P10Spectrum &other);
    ~P10Spectrum() override;

    // Adds as Spectrum does, then the other's pile-up count when it has one; a
    // stabilisation spectrum added to a one-second one makes this one a
    // stabilisation spectrum.
    Spectrum &operator+=(const Spectrum &other) override;

    uint32_t pileup() const;
    QString kind() const;
};

#endif
