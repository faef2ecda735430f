#include "instruments/common/params/model_revision.h"

namespace params {

ModelRevision ModelRevision::decode(uint32_t word)
{
    ModelRevision r;
    r.model = uint8_t(word);
    r.flags = uint8_t(word >> 8);
    r.cpu = uint8_t(word >> 16);
    r.pws = uint8_t(word >> 24);
    return r;
}

uint32_t ModelRevision::encode() const
{
    return uint32_t(model) | uint32_t(flags) << 8 | uint32_t(cpu) << 16 | uint32_t(pws) << 24;
}

QStringList ModelRevision::cpuRevisions()
{
    return {QStringLiteral("Revision A"), QStringLiteral("Revision B"), QStringLiteral("Revision C"),
            QStringLiteral("Revision D"), QStringLiteral("Revision E")};
}

QStringList ModelRevision::pwsRevisions()
{
    return {QStringLiteral("Revision A"), QStringLiteral("Revision B"), QStringLiteral("Revision C")};
}

} // namespace params
