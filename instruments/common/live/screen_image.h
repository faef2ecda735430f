#ifndef ORVANE_INSTRUMENTS_COMMON_LIVE_SCREEN_IMAGE_H
#define ORVANE_INSTRUMENTS_COMMON_LIVE_SCREEN_IMAGE_H

// The instrument's screen as the handheld live screens mirror it: record kind 8
// of the stored-record transfer (option 1, or what the generation asks for), an
// image file in whatever format the unit sends, at most kScreenCapacity bytes (a
// larger one fails the transfer), shown scaled once to fit screenFitSize() with its
// aspect ratio, or as it is for a label that scales it itself.

#include <QByteArray>
#include <QPixmap>
#include <QSize>

namespace live {

constexpr int kScreenCapacity = 160000;
constexpr int kScreenKind = 8;
constexpr unsigned kScreenOption = 1;
inline QSize screenFitSize() { return QSize(480, 360); }

// The image in the bytes, its format read from the data; a null pixmap when the
// bytes hold no image (or one far larger than any screen).
QPixmap decodedScreen(const QByteArray &bytes);
// The same, scaled smoothly to fit.
QPixmap fittedScreen(const QByteArray &bytes);

// Downloads the screen through a handheld protocol's txBuffDownload; empty when
// the transfer failed (a larger image fails it too).
template <class P>
QByteArray downloadScreen(const P &protocol, unsigned option = kScreenOption)
{
    QByteArray buf(kScreenCapacity, Qt::Uninitialized);
    int length = 0;
    if (!protocol.txBuffDownload(kScreenKind, option, 0, 0, 0, 0, nullptr, nullptr, nullptr, buf.data(),
                                 kScreenCapacity, &length))
        return QByteArray();
    if (length < 0 || length > kScreenCapacity) return QByteArray();
    buf.truncate(length);
    return buf;
}

} // namespace live

#endif
