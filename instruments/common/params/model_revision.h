#ifndef ORVANE_INSTRUMENTS_COMMON_PARAMS_MODEL_REVISION_H
#define ORVANE_INSTRUMENTS_COMMON_PARAMS_MODEL_REVISION_H

// The model revision word of the BW-3x family (P3Protocol::Revision), as the
// summary, the stored-logs page and the parameter page read it: byte 0 the
// model index of the P4 model table, byte 1 the hardware flags, byte 2 the CPU
// board's and byte 3 the power-supply board's revision (0 = revision A).

#include <QString>
#include <QStringList>

#include <cstdint>

namespace params {

struct ModelRevision {
    enum Flag : uint8_t {
        HasGM = 0x01,         // a Geiger-Mueller counter is fitted
        HasNeutrons = 0x02,   // a neutron detector is fitted
        HasHamamatsu = 0x04,  // a Hamamatsu photomultiplier is fitted
    };

    uint8_t model = 0;
    uint8_t flags = 0;
    uint8_t cpu = 0;
    uint8_t pws = 0;

    static ModelRevision decode(uint32_t word);
    uint32_t encode() const;

    bool has(Flag f) const { return (flags & f) != 0; }
    void set(Flag f, bool on) { flags = uint8_t(on ? flags | f : flags & ~f); }

    // The revision letters the parameter page offers ("Revision A" ...).
    static QStringList cpuRevisions();
    static QStringList pwsRevisions();

    bool operator==(const ModelRevision &o) const { return encode() == o.encode(); }
    bool operator!=(const ModelRevision &o) const { return !(*this == o); }
};

} // namespace params

#endif
