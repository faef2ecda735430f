/*
 * Writes a track as KML text through an ExportFile, one placemark per segment. open() writes the
 * head with the line styles, addSegment() refers to those styles by id, and close() or finish()
 * adds the closing tags. style_ is kept from open() so that the ids in the placemarks match the
 * head, and segments_ decides whether there is a track to keep. close() commits the file itself,
 * while finish() hands it over uncommitted.
 */
#include "instruments/common/exports/kml_track.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <cmath>

namespace exports {

namespace {

// Two digits with a leading zero, so each colour byte keeps its place: 10 gives 0a.
QString hex2(int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')); }

QString coordinates(const KmlTrack::Point &p)
{
    // KML takes longitude before latitude. The fixed format with 12 decimals keeps small values
    // out of exponent notation.
    return QStringLiteral("%1,%2,0").arg(p.longitude, 0, 'f', 12).arg(p.latitude, 0, 'f', 12);
}

} // namespace

KmlTrack::Style KmlTrack::Style::stored()
{
    Style s;
    s.alpha = KmlOutputWidget::alphaOf(KmlOutputWidget::storedOpacity());
    s.classes = KmlOutputWidget::storedClasses();
    return s;
}

QString KmlTrack::Style::styleOf(uint32_t gamma) const
{
    // Clamped before the cast, since a total above INT_MAX would turn negative: 3000000000 is
    // classed as 2147483647.
    const int value = int(std::min<uint32_t>(gamma, uint32_t(INT_MAX)));
    // The + 1 matches open(), which writes class i under the id i + 1: class 2 is ColorPoint3, and
    // an index of -1 gives ColorPoint0.
    return QStringLiteral("ColorPoint%1").arg(KmlOutputWidget::classOf(classes, value) + 1);
}

bool KmlTrack::joins(const Point &from, const Point &to)
{
    // A position that is no number would make coordinates no reader takes.
    auto usable = [](const Point &p) {
        // hasPosition() alone would let NaN and infinity through, as neither equals 0.
        return p.satellites != 0 && hasPosition(p.latitude, p.longitude) && std::isfinite(p.latitude) &&
               std::isfinite(p.longitude);
    };
    return usable(from) && usable(to);
}

bool KmlTrack::open(const QString &path, const QString &name, const Style &style)
{
    segments_ = 0;
    style_ = style;
    if (!file_) file_ = std::make_unique<ExportFile>();
    if (!file_->open(path)) return false;
    QString head;
    head += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    head += QStringLiteral("<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n");
    head += QStringLiteral("    <Document>\n");
    // Escaped because a & or < in the name would break the XML.
    head += QStringLiteral("        <name>%1</name>\n").arg(name.toHtmlEscaped());
    auto styleBlock = [&](int index, const QString &color) {
        head += QStringLiteral("        <Style id=\"ColorPoint%1\">\n").arg(index);
        head += QStringLiteral("            <LineStyle>\n");
        head += QStringLiteral("                <color>%1</color>\n").arg(color);
        head += QStringLiteral("                <colorMode>normal</colorMode>\n");
        head += QStringLiteral("                <width>4</width>\n");
        head += QStringLiteral("            </LineStyle>\n");
        head += QStringLiteral("        </Style>\n");
    };
    styleBlock(0, hex2(style.alpha) + QStringLiteral("000000"));
    for (int i = 0; i < style.classes.size(); ++i) {
        const QColor &c = style.classes[i].color;
        // KML colours run alpha, blue, green, red: alpha 255 with red 255, green 128 and blue 0
        // gives ff0080ff.
        styleBlock(i + 1, hex2(style.alpha) + hex2(c.blue()) + hex2(c.green()) + hex2(c.red()));
    }
    *file_ << head;
    return true;
}

void KmlTrack::addSegment(int point, uint32_t surveyNumber, uint32_t gamma, const Point &from, const Point &to)
{
    if (!isOpen()) return;
    QString s;
    s += QStringLiteral("        <Placemark>\n");
    s += QStringLiteral("            <name>Point %1</name>\n").arg(point);
    s += QStringLiteral("            <description>Survey Id: %1\nGamma total:%2</description>\n")
             .arg(surveyNumber)
             .arg(gamma);
    s += QStringLiteral("            <styleUrl>#%1</styleUrl>\n").arg(style_.styleOf(gamma));
    s += QStringLiteral("            <LineString>\n");
    s += QStringLiteral("                <tessellate>1</tessellate>\n");
    s += QStringLiteral("                <coordinates>\n");
    s += QStringLiteral("                   ") + coordinates(from) + QLatin1Char('\n');
    s += QStringLiteral("                   ") + coordinates(to) + QLatin1Char('\n');
    s += QStringLiteral("                </coordinates>\n");
    s += QStringLiteral("            </LineString>\n");
    s += QStringLiteral("        </Placemark>\n");
    *file_ << s;
    ++segments_;
}

bool KmlTrack::close()
{
    if (!isOpen()) return true;
    const QString path = file_->path();
    if (segments_ == 0) {
        // An older track of this survey would pose as this export's.
        file_->discard();
        QFile::remove(path);
        return true;
    }
    *file_ << QStringLiteral("    </Document>\n</kml>\n");
    return file_->commit();
}

std::unique_ptr<ExportFile> KmlTrack::finish()
{
    if (!isOpen()) return nullptr;
    // Unlike close(), this does not remove an older file of the same name; that is left to the
    // caller.
    if (segments_ == 0) {
        file_->discard();
        return nullptr;
    }
    *file_ << QStringLiteral("    </Document>\n</kml>\n");
    std::unique_ptr<ExportFile> done = std::move(file_);
    // A fresh ExportFile takes the place of the one handed over, because error() dereferences
    // file_ without a check.
    file_ = std::make_unique<ExportFile>();
    return done;
}

void KmlTrack::discard()
{
    if (file_) file_->discard();
}

} // namespace exports
