#ifndef ORVANE_INSTRUMENTS_COMMON_SCREEN_IMAGE_H
#define ORVANE_INSTRUMENTS_COMMON_SCREEN_IMAGE_H

// The instrument's screen as the handheld live screens mirror it: record kind 8
// of the stored-record transfer (option 1), an image file in whatever format the
// unit sends, at most kCapacity bytes (a larger one fails the transfer), shown
// scaled once to fit kFit with its aspect ratio.

#include <QByteArray>
#include <QPixmap>
#include <QSize>

namespace screenimage {

constexpr int kCapacity = 160000;
constexpr int kKind = 8;
constexpr unsigned kOption = 1;
inline QSize fitSize() { return QSize(480, 360); }

// The image in the bytes, its format read from the data, scaled smoothly to fit;
// a null pixmap when the bytes hold no image.
QPixmap fitted(const QByteArray &bytes);

// Downloads the screen through a handheld protocol's txBuffDownload; empty when
// the transfer failed (a larger image fails it too).
template <class P>
QByteArray download(const P &protocol)
{
    QByteArray buf(kCapacity, Qt::Uninitialized);
    int length = 0;
    if (!protocol.txBuffDownload(kKind, kOption, 0, 0, 0, 0, nullptr, nullptr, nullptr, buf.data(), kCapacity,
                                 &length))
        return QByteArray();
    if (length < 0 || length > kCapacity) return QByteArray();
    buf.truncate(length);
    return buf;
}

} // namespace screenimage

#endif
