#ifndef ORVANE_INSTRUMENTS_VN20_VN20_FILES_H
#define ORVANE_INSTRUMENTS_VN20_VN20_FILES_H

#include <QString>

#include <memory>

class Spectrum;

// Writes the spectrum in the `.spc` text form of SimpleSpectrumSerializer, whole
// or not at all; false with *error (may be null) when it could not be written.
bool vn20WriteSpc(const QString &path, const std::shared_ptr<Spectrum> &spectrum, QString *error = nullptr);

#endif
