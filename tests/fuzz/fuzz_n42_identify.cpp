// The N42 identification writers over arbitrary record contents: whatever an
// instrument stores, the document stays well-formed XML.
#include "protocols/p11_records.h"
#include "protocols/p22_records.h"
#include "spectrum/xml.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

template <typename T>
std::unique_ptr<T> fill(const uint8_t *data, size_t size, size_t offset)
{
    auto r = std::make_unique<T>();
    memset(r.get(), 0, sizeof(T));
    // The input is spread over the record so that short inputs reach the
    // counts and texts near its end as well.
    for (size_t i = 0; i < size; ++i) reinterpret_cast<uint8_t *>(r.get())[(offset + i * 131) % sizeof(T)] = data[i];
    return r;
}

void check(QBuffer &buffer)
{
    QXmlStreamReader xml(buffer.data());
    while (!xml.atEnd()) xml.readNext();
    if (xml.hasError()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const size_t offset = data[0] * 67u;
    {
        auto r = fill<P22_identify_entry>(data, size, offset);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!spectrum_detail::writeSpectN42VN8Mk2(&buffer, *r, QString::fromLatin1(reinterpret_cast<const char *>(data),
                                                                           static_cast<int>(std::min<size_t>(size, 8)))))
            __builtin_trap();
        check(buffer);
    }
    {
        auto r = fill<P11_identify_entry>(data, size, offset);
        auto m = fill<P11_ident_metadata_entry>(data, size, offset);
        auto u = fill<P11_users_entry>(data, size, offset);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!spectrum_detail::writeFirstRespondN42(&buffer, r.get(), r.get(), *r, m.get(), u.get(), QStringLiteral("1")))
            __builtin_trap();
        check(buffer);
    }
    return 0;
}
