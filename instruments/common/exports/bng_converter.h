#ifndef ORVANE_INSTRUMENTS_COMMON_EXPORTS_BNG_CONVERTER_H
#define ORVANE_INSTRUMENTS_COMMON_EXPORTS_BNG_CONVERTER_H

// WGS84 positions of the survey exports in the British National Grid: easting,
// northing and elevation in metres on OSGB36, the height going through the datum
// shift with the position (as `cs2cs --3d` gives with the same two definitions).
//
//     BngConverter bng;                       // one per export
//     double e, n, h;
//     if (bng.convert(51.5, -0.12, 100, &e, &n, &h)) ...   // 530591.1644 179571.0663 53.8973
//
// Both definitions are made coordinate reference systems ("+type=crs"), promoted
// to 3D and joined into one transformation taking longitude and latitude in
// degrees. A converter whose systems could not be made is not valid() and
// converts nothing; convert() is false for a point the transformation refuses
// (and for non-finite input). The PROJ objects live as long as the converter.

#include <QString>

namespace exports {

class BngConverter {
public:
    static const char *const kWgs84;
    static const char *const kBritishNationalGrid;

    BngConverter() : BngConverter(kWgs84, kBritishNationalGrid) {}
    // Other definitions (PROJ strings without "+type=crs"); for tests.
    BngConverter(const char *source, const char *target);
    ~BngConverter();
    BngConverter(const BngConverter &) = delete;
    BngConverter &operator=(const BngConverter &) = delete;

    bool isValid() const { return transform_ != nullptr; }
    // Why the converter is not valid, or why the last point was refused.
    const QString &error() const { return error_; }

    // `altitude` in whole metres. On false the outputs are left as they were.
    bool convert(double latitude, double longitude, int altitude, double *easting, double *northing, double *elevation);

private:
    struct Context;
    Context *ctx_ = nullptr;
    void *transform_ = nullptr;
    QString error_;
};

} // namespace exports

#endif
