#include "instruments/common/live/screen_image.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace live {

namespace {

// A few bytes of a compressed image can claim a huge picture; no instrument
// screen comes near this.
const int kMaxSide = 4096;

} // namespace

QPixmap decodedScreen(const QByteArray &bytes)
{
    if (bytes.isEmpty()) return QPixmap();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return QPixmap();
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide)) return QPixmap();
    QImage image;
    if (!reader.read(&image) || image.isNull()) return QPixmap();
    if (image.width() > kMaxSide || image.height() > kMaxSide) return QPixmap();
    return QPixmap::fromImage(image);
}

QPixmap fittedScreen(const QByteArray &bytes)
{
    const QPixmap p = decodedScreen(bytes);
    return p.isNull() ? p : p.scaled(screenFitSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace live
