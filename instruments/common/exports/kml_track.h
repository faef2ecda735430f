#ifndef ORVANE_INSTRUMENTS_COMMON_EXPORTS_KML_TRACK_H
#define ORVANE_INSTRUMENTS_COMMON_EXPORTS_KML_TRACK_H

// The KML 2.2 track of one survey in the survey exports: a document with a line
// style per colour class ("ColorPoint0" for counts outside every class, then
// "ColorPoint1" ... in class order) and one placemark per segment from a point to
// the next, coloured by the earlier point's gamma total.
//
//     const KmlTrack::Style style = KmlTrack::Style::stored();   // once per export
//     KmlTrack kml;
//     if (!kml.open(folder + "kml/gps_survey_id_7.kml", "gps_survey_id_7.kml", style)) ... kml.error()
//     for (p = 1; p < n; ++p)
//         if (KmlTrack::joins(point[p - 1], point[p]))
//             kml.addSegment(p, surveyNumber, gamma[p - 1], point[p - 1], point[p]);
//     if (!kml.close()) ... kml.error()
//
// close() writes the tail and keeps the file (replacing an older one) when it
// holds a segment; without one it leaves no file of that name. The file appears
// whole or not at all, so a cancelled export, which closes the track in hand,
// leaves only well-formed files.

#include "app/kml_output_widget.h"
#include "instruments/common/exports/files.h"

#include <QString>
#include <QVector>

#include <memory>

#include <cstdint>

namespace exports {

class KmlTrack {
public:
    struct Style {
        int alpha = 255; // the lines' alpha byte
        QVector<KmlColorClass> classes;
        // The opacity and classes of the preferences' KML page.
        static Style stored();
        // "ColorPoint<n>" of a gamma total.
        QString styleOf(uint32_t gamma) const;
    };
    struct Point {
        double latitude = 0, longitude = 0;
        int32_t satellites = 0;
    };
    // A point has a position when neither coordinate is exactly 0 (a NaN is not 0).
    static bool hasPosition(double latitude, double longitude) { return !(latitude == 0) && !(longitude == 0); }
    // A segment joins two consecutive points that both have a position (finite) and
    // satellites.
    static bool joins(const Point &from, const Point &to);

    bool open(const QString &path, const QString &name, const Style &style);
    bool isOpen() const { return file_ && file_->isOpen(); }
    // The placemark "Point <point>" from `from` to `to`.
    void addSegment(int point, uint32_t surveyNumber, uint32_t gamma, const Point &from, const Point &to);
    int segments() const { return segments_; }
    // False (see error()) when a file with a segment could not be written.
    bool close();
    // Ends the track for a run that settles its files at its end: the file
    // with its tail, written, not committed, when it holds a segment; else
    // none, and the run removes an older track of its name, which would pose
    // as this export's.
    std::unique_ptr<ExportFile> finish();
    void discard();
    const QString &error() const { return file_->error(); }

private:
    std::unique_ptr<ExportFile> file_ = std::make_unique<ExportFile>();
    Style style_;
    int segments_ = 0;
};

} // namespace exports

#endif
