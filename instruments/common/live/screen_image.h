#ifndef ORVANE_INSTRUMENTS_COMMON_LIVE_SCREEN_IMAGE_H
#define ORVANE_INSTRUMENTS_COMMON_LIVE_SCREEN_IMAGE_H

// The instrument's screen as the handheld live screens mirror it: record kind 8
// of the stored-record transfer (option 1, or what the generation asks for), an
// image file in whatever format the unit sends, at most kCapacity bytes (a larger
// one fails the transfer), shown scaled once to fit kFit with its aspect ratio,
// or as it is for a label that scales it itself.

#include <QByteArray>
#include <QPixmap>
#include <QSize>

namespace screenimage {

constexpr int kCapacity = 160000;
constexpr int kKind = 8;
constexpr unsigned kOption = 1;
inline QSize fitSize() { return QSize(480, 360); }

// The image in the bytes, its format read from the data; a null pixmap when the
// bytes hold no image (or one far larger than any screen).
QPixmap decoded(const QByteArray &bytes);
// The same, scaled smoothly to fit.
QPixmap fitted(const QByteArray &bytes);

// Downloads the screen through a handheld protocol's txBuffDownload; empty when
// the transfer failed (a larger image fails it too).
template <class P>
QByteArray download(const P &protocol, unsigned option = kOption)
{
    QByteArray buf(kCapacity, Qt::Uninitialized);
    int length = 0;
    if (!protocol.txBuffDownload(kKind, option, 0, 0, 0, 0, nullptr, nullptr, nullptr, buf.data(), kCapacity,
                                 &length))
        return QByteArray();
    if (length < 0 || length > kCapacity) return QByteArray();
    buf.truncate(length);
    return buf;
}

} // namespace screenimage

#endif
