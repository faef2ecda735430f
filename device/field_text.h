#ifndef ORVANE_DEVICE_FIELD_TEXT_H
#define ORVANE_DEVICE_FIELD_TEXT_H

// Shared by the device classes (not a public interface).

#include <QString>

#include <cstddef>

namespace field_text {

// A text field of an instrument's record, which need not be terminated.
inline QString read(const char *field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n]) ++n;
    return QString::fromUtf8(field, int(n));
}

} // namespace field_text

#endif
