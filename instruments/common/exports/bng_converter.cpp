/*
 * Converts geographic positions to projected coordinates with PROJ, from one coordinate system
 * definition to another. The constructor builds the transformation once and convert() reuses it
 * for each position. A failed construction leaves transform_ null and the reason in error_, and
 * convert() then returns false without touching that text.
 */
#include "instruments/common/exports/bng_converter.h"

#include <proj.h>
#include <proj_experimental.h>

#include <cmath>

namespace exports {

const char *const BngConverter::kWgs84 = "+proj=longlat +datum=WGS84";
// A point at 49 degrees north, 2 degrees west on this datum gets easting 400000 and northing
// -100000.
const char *const BngConverter::kBritishNationalGrid =
    "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy +datum=OSGB36 "
    "+units=m +no_defs";

struct BngConverter::Context {
    PJ_CONTEXT *pj = nullptr;
};

namespace {

QString lastError(PJ_CONTEXT *ctx)
{
    const int code = proj_context_errno(ctx);
    return QString::fromUtf8(code ? proj_context_errno_string(ctx, code) : "unknown error");
}

// A definition as a 3D coordinate reference system; null (and *error) when it cannot be made.
PJ *crs3d(PJ_CONTEXT *ctx, const char *definition, QString *error)
{
    // Without the type PROJ takes a +proj string for an operation, not for a coordinate system.
    const QByteArray text = QByteArray(definition) + " +type=crs";
    PJ *crs = proj_create(ctx, text.constData());
    if (!crs) {
        *error = QStringLiteral("%1: %2").arg(QString::fromUtf8(definition), lastError(ctx));
        return nullptr;
    }
    // Promotion makes a new object, so the 2D one is destroyed whether or not it succeeds. The
    // third axis lets the height take part in the transformation.
    PJ *promoted = proj_crs_promote_to_3D(ctx, nullptr, crs);
    proj_destroy(crs);
    if (!promoted) *error = QStringLiteral("%1: %2").arg(QString::fromUtf8(definition), lastError(ctx));
    return promoted;
}

} // namespace

BngConverter::BngConverter(const char *source, const char *target) : ctx_(new Context)
{
    ctx_->pj = proj_context_create();
    if (!ctx_->pj) {
        error_ = QStringLiteral("no PROJ context");
        return;
    }
    // Nothing is fetched from the network and nothing is printed: a failure is ours to tell.
    proj_context_set_enable_network(ctx_->pj, 0);
    proj_log_level(ctx_->pj, PJ_LOG_NONE);
    PJ *from = crs3d(ctx_->pj, source, &error_);
    PJ *to = from ? crs3d(ctx_->pj, target, &error_) : nullptr;
    PJ *op = from && to ? proj_create_crs_to_crs_from_pj(ctx_->pj, from, to, nullptr, nullptr) : nullptr;
    // When a definition failed, crs3d() has already set the text.
    if (from && to && !op) error_ = lastError(ctx_->pj);
    proj_destroy(from);
    proj_destroy(to);
    if (!op) return;
    // Longitude first, in degrees, whatever axis order the systems declare.
    PJ *normal = proj_normalize_for_visualization(ctx_->pj, op);
    proj_destroy(op);
    if (!normal) {
        error_ = lastError(ctx_->pj);
        return;
    }
    transform_ = normal;
}

BngConverter::~BngConverter()
{
    // The transformation goes before the context it was created in; proj_destroy() accepts null.
    proj_destroy(static_cast<PJ *>(transform_));
    if (ctx_->pj) proj_context_destroy(ctx_->pj);
    delete ctx_;
}

bool BngConverter::convert(double latitude, double longitude, int altitude, double *easting, double *northing,
                           double *elevation)
{
    if (!transform_) return false;
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
        error_ = QStringLiteral("not a position");
        return false;
    }
    PJ *p = static_cast<PJ *>(transform_);
    // The error code sticks to the object, so an earlier failure could be taken for one of this
    // point.
    proj_errno_reset(p);
    const PJ_COORD out = proj_trans(p, PJ_FWD, proj_coord(longitude, latitude, double(altitude), 0));
    const int code = proj_errno(p);
    if (code != 0 || !std::isfinite(out.xyz.x) || !std::isfinite(out.xyz.y) || !std::isfinite(out.xyz.z) ||
        out.xyz.x == HUGE_VAL) {
        error_ = QString::fromUtf8(code ? proj_context_errno_string(ctx_->pj, code) : "no result");
        proj_errno_reset(p);
        return false;
    }
    // The outputs are written only on success, and each may be null. Success does not clear
    // error_, so its text counts only after a false.
    if (easting) *easting = out.xyz.x;
    if (northing) *northing = out.xyz.y;
    if (elevation) *elevation = out.xyz.z;
    return true;
}

} // namespace exports
