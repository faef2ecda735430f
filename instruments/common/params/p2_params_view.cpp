#include "instruments/common/params/p2_params_view.h"

#include "device/p2_protocol.h"

#include <QRegularExpression>

#include <cstring>

namespace params {

QString blockName(int b) { return b == Actual ? QStringLiteral("actual") : QStringLiteral("defaults"); }

int blockOffset(int b) { return b == Actual ? int(offsetof(P2_param_all, actual)) : 0; }

const P2_param_block &block(const P2_param_all &p, int b) { return b == Actual ? p.actual : p.defaults; }

P2_param_block &block(P2_param_all &p, int b) { return b == Actual ? p.actual : p.defaults; }

QByteArray blockText(const P2_param_block &b)
{
    const void *nul = std::memchr(b.ident, 0, sizeof b.ident);
    const size_t n = nul ? size_t(static_cast<const char *>(nul) - b.ident) : sizeof b.ident;
    return QByteArray(b.ident, int(n));
}

QString makerCode(const P2_param_block &b) { return QString::fromLatin1(blockText(b).mid(kCodeAt, kCodeLength)); }

bool canHoldMakerCode(const P2_param_all &p) { return blockText(p.defaults).size() >= kCodeAt + kCodeLength; }

bool setMakerCode(P2_param_all &p, const QString &code)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{4}$"));
    if (!canHoldMakerCode(p) || !hex.match(code).hasMatch()) return false;
    QByteArray t = blockText(p.defaults).left(int(sizeof p.defaults.ident) - 1); // room for the terminator
    t.replace(kCodeAt, kCodeLength, code.toLatin1());
    for (P2_param_block *b : {&p.defaults, &p.actual}) {
        std::memset(b->ident, 0, sizeof b->ident);
        std::memcpy(b->ident, t.constData(), size_t(t.size()));
    }
    return true;
}

uint16_t lutChecksum(const P2_param_all &p) { return p.actual.lutChecksum; }

QString lutChecksumText(uint16_t checksum)
{
    QString s = QStringLiteral("0x") + QString::number(checksum, 16);
    if (checksum == kLinearLut) s += QStringLiteral(" [Linear]");
    return s;
}

float fwhmPercent(const P2_param_all &p) { return float(p.actual.fwhmCs137) / 100.0f; }

float searchFwhm(const P2Protocol *p2)
{
    P2_param_all params;
    std::memset(&params, 0, sizeof params);
    return p2 && p2->getParams(params) ? fwhmPercent(params) : 8.0f;
}

} // namespace params
