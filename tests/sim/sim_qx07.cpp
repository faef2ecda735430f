/*
 * Builds the bytes of QX-07 measurement records and installs them in a simulated instrument.
 * Payload functions lay out single blocks at fixed offsets, and RecordBuilder collects such blocks
 * and writes them in two forms: a file image (fatfs) and a circle-buffer image (circle), which
 * differ in filler, in references and in where sound and pictures go. addRecord ties it together:
 * it stores the file on both drives, serves the circle form as a named part, then adds whatever
 * the record keeps outside itself. The circle form and the outside pieces share one media map, so
 * they must be produced in that order. Parts and sequences live in the instrument's Store, and
 * readers look them up there at each request. The last block fills a type 13 instrument with six
 * sample records.
 */
#include "tests/sim/sim_qx07.h"

#include "tests/sim/sim_files.h"
#include "tests/sim/sim_p13.h"
#include "tests/sim/sim_samples.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvsim {
namespace qx07 {

namespace {

void append(Bytes &b, const Bytes &v) { b.insert(b.end(), v.begin(), v.end()); }

void appendFiller(Bytes &b, size_t n) { b.insert(b.end(), n, kFiller); }

// The length counts the payload alone, not these 28 bytes. Bytes 8 to 27 stay kFiller rather than
// zero.
Bytes blockHeader(int32_t type, int32_t length)
{
    Bytes h(28, kFiller);
    le::put32(h, 0, uint32_t(type));
    le::put32(h, 4, uint32_t(length));
    return h;
}

// Common layout of the discrete and scanner payloads, which differ in total size, in the place of
// the percent field and values, and in how many values fit. The caller's offsets must satisfy
// valuesAt + 4 * maxValues <= size, as the loop checks only the number of values.
Bytes measurement(size_t size, size_t unitAt, size_t percentAt, size_t valuesAt, size_t maxValues,
                  const Measurement &m)
{
    Bytes p(size, 0);
    // A given count is written as it stands, even when it disagrees with the values, so a test can
    // state a count the payload does not hold. Values past maxValues are dropped, but the count is
    // not lowered to match.
    const int64_t count = m.count ? *m.count : int64_t(m.values.size());
    le::put32(p, 12, uint32_t(count));
    le::put16(p, unitAt, m.unitFlag);
    le::put32(p, 20, uint32_t(m.diamCorr));
    le::put16(p, 24, m.pin);
    le::put32(p, percentAt, uint32_t(m.percent));
    for (size_t i = 0; i < m.values.size() && i < maxValues; ++i) le::putF32(p, valuesAt + 4 * i, m.values[i]);
    return p;
}

} // namespace

// The 20 values end exactly at the payload's end: 108 + 4 * 20 = 188.
Bytes discretePayload(const Measurement &m) { return measurement(188, 16, 36, 108, 20, m); }

// Here 480 values fill the tail: 2028 + 4 * 480 = 3948. The percent field sits at 40, not at 36 as
// in the discrete payload.
Bytes scannerPayload(const Measurement &m) { return measurement(3948, 16, 40, 2028, 480, m); }

Bytes gpsPayload(float latitude, float longitude, float altitude)
{
    Bytes p(24, 0);
    le::putF32(p, 0, latitude);
    le::putF32(p, 4, longitude);
    le::putF32(p, 8, altitude);
    return p;
}

// The density is the last four of the 20 bytes; the 16 before it stay zero.
Bytes densityPayload(float density)
{
    Bytes p(20, 0);
    le::putF32(p, 16, density);
    return p;
}

// Four zero bytes, the text, then a terminating zero, so the length follows the text: "Outcrop A"
// gives 4 + 9 + 1 = 14 bytes. The borehole form of a text has a fixed size instead.
Bytes textPayload(const std::string &text)
{
    Bytes p(4, 0);
    p.insert(p.end(), text.begin(), text.end());
    p.push_back(0);
    return p;
}

// Stands in a circle-buffer payload for sound or picture bytes held in a multimedia part: how many
// bytes, which part, and where in it they start. The 64-bit offset is written as two 32-bit
// halves, low half first.
Bytes mediaRefPayload(uint32_t size, int32_t part, uint64_t offset)
{
    Bytes p(24, 0);
    le::put32(p, 0, size);
    le::put32(p, 8, uint32_t(part));
    le::put32(p, 16, uint32_t(offset));
    le::put32(p, 20, uint32_t(offset >> 32));
    return p;
}

// Fixed 260 bytes. At most 255 characters are copied from byte 4 on, so byte 259 stays zero and
// the text is terminated even when it is cut.
Bytes boreholeTextPayload(const std::string &text)
{
    Bytes p(260, 0);
    for (size_t i = 0; i < text.size() && i < 255; ++i) p[4 + i] = uint8_t(text[i]);
    return p;
}

namespace {

// The fields both borehole headers share: unit at 4, name at 8, depths at 92, types at 4092.
void boreholeCommon(Bytes &h, const Borehole &b)
{
    // The count at offset 0 is left to the callers, because one header stores it in 16 bits and
    // the other in 32. The header passed in must already be zeroed and at least 8092 bytes long.
    le::put32(h, 4, uint32_t(b.depthUnit));
    // Stopping at 83 characters keeps byte 91 zero, so a full name still ends before the depths at
    // 92.
    for (size_t i = 0; i < b.name.size() && i < 83; ++i) h[8 + i] = uint8_t(b.name[i]);
    // Room for 1000 entries in each table: the depths run from 92 to 4092 and the types from there
    // to 8092. Further entries get no place in the header.
    for (size_t k = 0; k < b.entries.size() && k < 1000; ++k) {
        le::putF32(h, 92 + 4 * k, b.entries[k].depth);
        le::put32(h, 4092 + 4 * k, uint32_t(b.entries[k].type));
    }
}

// These are the types voiceNote and picture add. Their bytes are stored raw in a file of their own
// and by reference in the circle buffer.
bool isMedia(int32_t type) { return type == 13 || type == 15; }

} // namespace

// Ends after the type table, 4000 bytes short of the inline borehole header: the entries are
// served apart, so there are no offsets to list.
Bytes borehole2Header(const Borehole &b)
{
    Bytes h(8092, 0);
    le::put16(h, 0, uint16_t(b.count ? *b.count : b.entries.size()));
    boreholeCommon(h, b);
    return h;
}

// Holds up to 510 samples in parallel arrays: states from 160 (2 bytes each, ending at 1180),
// values from 1180 (4 bytes each, ending at 3220) and differences from 3224 (8 bytes each, ending
// at 7304). The four bytes at 3220 stay zero and put the 64-bit array on a multiple of 8.
Bytes sequencePayload(const Sequence3f &s)
{
    Bytes p(7304, 0);
    le::put32(p, 12, s.count ? *s.count : uint32_t(s.values.size()));
    le::put16(p, 16, s.unitFlag);
    le::put32(p, 152, uint32_t(uint64_t(s.base)));
    le::put32(p, 156, uint32_t(uint64_t(s.base) >> 32));
    // The values decide how many samples are written. A shorter states or diffs vector is filled
    // up with zeros, and extra elements in either are ignored.
    for (size_t i = 0; i < s.values.size() && i < 510; ++i) {
        le::put16(p, 160 + 2 * i, i < s.states.size() ? s.states[i] : 0);
        le::putF32(p, 1180 + 4 * i, s.values[i]);
        const uint64_t d = uint64_t(i < s.diffs.size() ? s.diffs[i] : 0);
        le::put32(p, 3224 + 8 * i, uint32_t(d));
        le::put32(p, 3228 + 8 * i, uint32_t(d >> 32));
    }
    return p;
}

// One 24-byte slot per sample, 510 * 24 = 12240 in all. Up to three floats take the first 12 bytes
// of a slot and the rest stays zero. Slot i belongs to sample i of sequencePayload.
Bytes sequenceGpsPayload(const Sequence3f &s)
{
    Bytes p(12240, 0);
    for (size_t i = 0; i < s.gps.size() && i < 510; ++i)
        for (size_t c = 0; c < 3 && c < s.gps[i].size(); ++c) le::putF32(p, 24 * i + 4 * c, s.gps[i][c]);
    return p;
}

Bytes threeFrequencyHeader(const ThreeFrequency &t)
{
    Bytes h(1268, 0);
    le::put16(h, 0, t.count ? *t.count : uint16_t(t.sequences.size()));
    le::put16(h, 2, t.group);
    // The kind table has 600 places and ends the header: 68 + 2 * 600 = 1268. Kinds given
    // explicitly replace the sequences' own as a whole: with kinds {32} and two sequences the
    // table reads 32, 0, not 32 and the second sequence's kind.
    for (size_t k = 0; k < 600; ++k) {
        uint16_t kind = 0;
        if (k < t.kinds.size())
            kind = t.kinds[k];
        else if (t.kinds.empty() && k < t.sequences.size())
            kind = t.sequences[k].kind;
        le::put16(h, 68 + 2 * k, kind);
    }
    return h;
}

// A fixed part of 1648 bytes followed by the raw samples, two bytes each, so 600 samples make 2848
// bytes.
Bytes ipPayload(const Ip &ip)
{
    Bytes p(1648 + 2 * ip.raw.size(), 0);
    const float head[7] = {ip.mIp, ip.mxFit, ip.mx, ip.mUser, ip.mxFitError, ip.mxError, ip.mUserError};
    for (size_t i = 0; i < 7; ++i) le::putF32(p, 12 + 4 * i, head[i]);
    for (size_t i = 0; i < 3; ++i) {
        le::putF32(p, 44 + 4 * i, ip.tau[i]);
        le::putF32(p, 56 + 4 * i, ip.exponent[i]);
    }
    le::putF32(p, 96, ip.sampleLength);
    le::putF32(p, 100, ip.sampleDiameter);
    le::put16(p, 104, ip.halfCore);
    le::put16(p, 106, ip.inchUnits);
    le::put32(p, 108, ip.current);
    le::put32(p, 112, ip.voltage);
    le::putF32(p, 116, ip.resistance);
    le::putF32(p, 120, ip.resistivity);
    le::put16(p, 126, ip.measureTime);
    le::putF32(p, 128, ip.deltaT);
    le::put16(p, 132, ip.proMode);
    le::put32(p, 136, ip.stacks);
    le::put32(p, 140, ip.userWindow1);
    le::put32(p, 144, ip.userWindow2);
    le::putF32(p, 148, ip.t0);
    // The window count and the data length can be overridden without changing what is written,
    // which allows a header that contradicts its data.
    le::put16(p, 152, ip.windowCount ? *ip.windowCount : uint16_t(ip.windowTime.size()));
    le::put32(p, 156, ip.dataLength ? *ip.dataLength : uint32_t(ip.raw.size()));
    le::put32(p, 160, uint32_t(ip.fitCalculation));
    le::putF32(p, 164, ip.totalTau);
    // Two tables of 100 floats lie back to back, times from 288 and values from 688. Each is
    // filled as far as its own vector goes, so one may be longer than the other.
    for (size_t i = 0; i < 100; ++i) {
        if (i < ip.windowTime.size()) le::putF32(p, 288 + 4 * i, ip.windowTime[i]);
        if (i < ip.windowValue.size()) le::putF32(p, 688 + 4 * i, ip.windowValue[i]);
    }
    for (size_t i = 0; i < ip.raw.size(); ++i) le::put16(p, 1648 + 2 * i, ip.raw[i]);
    return p;
}

RecordBuilder::RecordBuilder(uint32_t id, Stamp when) : id_(id), when_(when) {}

// Keeps the borehole itself, not finished bytes: its header lists where each entry starts, which
// depends on what precedes it and on the form being written. The zeroed payload is only a
// placeholder, since both writers go through appendBorehole.
RecordBuilder &RecordBuilder::borehole(const Borehole &b)
{
    Element e{30, std::nullopt, Bytes(12092, 0), false, std::nullopt, b};
    blocks_.push_back(e);
    return *this;
}

// The file form carries the header in block 40, while the circle buffer carries a 64-byte
// reference with the sequence number at 4. The entries themselves are in neither; serveOutside
// provides them from apart_.
RecordBuilder &RecordBuilder::borehole2(const Borehole &b, int32_t sequence)
{
    Bytes ref(64, 0);
    le::put32(ref, 4, uint32_t(sequence));
    blocks_.push_back({40, std::nullopt, borehole2Header(b), false, ref, std::nullopt});
    apart_.push_back({b, std::nullopt, sequence});
    return *this;
}

// Works like borehole2 with a 72-byte reference, but the block type changes too: 39 in the file,
// 47 in the circle buffer. The sequences are served from apart_.
RecordBuilder &RecordBuilder::threeFrequency(const ThreeFrequency &t, int32_t sequence)
{
    Bytes ref(72, 0);
    le::put32(ref, 4, uint32_t(sequence));
    // The FatFs form's header block, the circle buffer's reference block.
    Element e{39, std::nullopt, threeFrequencyHeader(t), false, ref, std::nullopt};
    blocks_.push_back(e);
    apart_.push_back({std::nullopt, t, sequence});
    return *this;
}

RecordBuilder &RecordBuilder::ip(const Ip &ip) { return block(31, ipPayload(ip)); }

RecordBuilder &RecordBuilder::discrete(int type, const Measurement &m) { return block(type, discretePayload(m)); }

RecordBuilder &RecordBuilder::scanner(int type, const Measurement &m) { return block(type, scannerPayload(m)); }

RecordBuilder &RecordBuilder::gps(float latitude, float longitude, float altitude)
{
    return block(12, gpsPayload(latitude, longitude, altitude));
}

RecordBuilder &RecordBuilder::density(float density) { return block(14, densityPayload(density)); }

RecordBuilder &RecordBuilder::text(const std::string &text) { return block(16, textPayload(text)); }

// The media flag sends the bytes down two paths: written in place in the file form, moved to a
// multimedia part and referred to in the circle form.
RecordBuilder &RecordBuilder::voiceNote(const Bytes &wav)
{
    blocks_.push_back({13, std::nullopt, wav, true, std::nullopt, std::nullopt});
    return *this;
}

RecordBuilder &RecordBuilder::picture(const Bytes &jpeg)
{
    blocks_.push_back({15, std::nullopt, jpeg, true, std::nullopt, std::nullopt});
    return *this;
}

RecordBuilder &RecordBuilder::block(int32_t type, const Bytes &payload)
{
    blocks_.push_back({type, std::nullopt, payload, false, std::nullopt, std::nullopt});
    return *this;
}

// States a length of the caller's choosing while the payload is still written in full. Both forms
// use the stated value.
RecordBuilder &RecordBuilder::block(int32_t type, const Bytes &payload, int32_t statedLength)
{
    blocks_.push_back({type, statedLength, payload, false, std::nullopt, std::nullopt});
    return *this;
}

// Changes only the length written at offset 20; the header itself keeps its 28 bytes.
RecordBuilder &RecordBuilder::headerLength(int32_t length)
{
    header_length_ = length;
    return *this;
}

RecordBuilder &RecordBuilder::magic(const std::string &fourBytes)
{
    magic_ = fourBytes;
    return *this;
}

Bytes RecordBuilder::header() const
{
    Bytes h(28, kFiller);
    // Exactly four bytes are written: a shorter magic is filled with zeros and a longer one is
    // cut.
    for (size_t i = 0; i < 4; ++i) h[i] = i < magic_.size() ? uint8_t(magic_[i]) : 0;
    le::put32(h, 4, id_);
    const uint16_t fields[6] = {when_.year, when_.month, when_.day, when_.hour, when_.minute, when_.second};
    for (size_t i = 0; i < 6; ++i) le::put16(h, 8 + 2 * i, fields[i]);
    le::put32(h, 20, uint32_t(header_length_));
    return h;
}

// Writes the header block and then each entry as a block of its own. With circle set, 8 filler
// bytes separate the header block's 28 bytes from its payload; the entries have no filler in
// either form.
void RecordBuilder::appendBorehole(Bytes &r, const Borehole &b, bool circle) const
{
    Bytes h(12092, 0);
    le::put32(h, 0, b.count ? *b.count : uint32_t(b.entries.size()));
    boreholeCommon(h, b);
    // The entries follow the header block directly.
    size_t at = r.size() + 28 + (circle ? 8 : 0) + h.size();
    for (size_t k = 0; k < b.entries.size() && k < 1000; ++k) {
        le::put32(h, 8092 + 4 * k, uint32_t(at));
        at += 28 + b.entries[k].payload.size();
    }
    append(r, blockHeader(30, int32_t(h.size())));
    if (circle) appendFiller(r, 8);
    append(r, h);
    for (const BoreholeEntry &e : b.entries) {
        append(r, blockHeader(e.type, int32_t(e.payload.size())));
        append(r, e.payload);
    }
}

// Blocks follow one another without filler, and sound and pictures stand in place in full.
Bytes RecordBuilder::fatfs() const
{
    Bytes r = header();
    for (const Element &e : blocks_) {
        if (e.inlineBorehole) {
            appendBorehole(r, *e.inlineBorehole, false);
            continue;
        }
        append(r, blockHeader(e.type, e.stated ? *e.stated : int32_t(e.payload.size())));
        append(r, e.payload);
    }
    return r;
}

// Puts 8 filler bytes before the record header, before each block header and between a block
// header and its payload. Media bytes are appended to media[part], which the caller must then
// install as a part for the references to lead anywhere.
Bytes RecordBuilder::circle(std::map<int32_t, Bytes> &media, int32_t part) const
{
    Bytes r;
    appendFiller(r, 8);
    append(r, header());
    for (const Element &e : blocks_) {
        if (e.inlineBorehole) {
            appendFiller(r, 8);
            appendBorehole(r, *e.inlineBorehole, true);
            continue;
        }
        // Blocks that are the same in both forms have no circlePayload and use the file's payload.
        Bytes payload = e.circlePayload ? *e.circlePayload : e.payload;
        // A three-frequency measurement is a reference in the circle buffer.
        const int32_t type = e.type == 39 && e.circlePayload ? 47 : e.type;
        if (e.media) {
            Bytes &m = media[part];
            // The reference must be made before the append: the part's size at this moment is
            // where the new bytes will start.
            payload = mediaRefPayload(uint32_t(e.payload.size()), part, m.size());
            append(m, e.payload);
        }
        appendFiller(r, 8);
        append(r, blockHeader(type, e.stated ? *e.stated : int32_t(payload.size())));
        appendFiller(r, 8);
        append(r, payload);
    }
    return r;
}

// Serves what borehole2 and threeFrequency keep out of the record, both as files on the two drives
// and as parts. Media continue in the map circle() filled, so it has to run afterwards with the
// same map and part, or the references already written would point at the wrong bytes.
void RecordBuilder::serveOutside(Instrument &in, std::map<int32_t, Bytes> &media, int32_t part) const
{
    DeviceFiles &fs = deviceFiles(in);
    // Stores the same content on both drives. For record 4 the borehole's first entry becomes
    // "0:/meas/b_4/0" and "2:/meas/b_4/0"; a sequence with cName set gets a "c" after its number.
    const auto both = [&](const char *format, int k, bool c, const Bytes &content) {
        for (const char *drive : {"0:", "2:"}) {
            char name[48];
            std::snprintf(name, sizeof name, format, drive, unsigned(id_), k, c ? "c" : "");
            fs.files[name] = content;
        }
    };
    for (const Apart &a : apart_) {
        if (a.borehole) {
            const Borehole &b = *a.borehole;
            // The header goes under a negative number, -(sequence + 1), which keeps it apart from
            // the entries numbered from 0: sequence 1 is read as "sequence -2". The sum is done in
            // 64 bits so that the largest sequence does not overflow.
            setPart(in, "sequence " + std::to_string(-(int64_t(a.sequence) + 1)), borehole2Header(b));
            for (size_t k = 0; k < b.entries.size(); ++k) {
                const BoreholeEntry &e = b.entries[k];
                // A media file is the bare sound or picture; any other entry's file begins with
                // its block header. The part served below has no block header in either case.
                Bytes file = isMedia(e.type) ? Bytes() : blockHeader(e.type, int32_t(e.payload.size()));
                append(file, e.payload);
                both("%s/meas/b_%u/%d%s", int(k), false, file);
                Bytes entryPart = e.payload;
                if (isMedia(e.type)) {
                    Bytes &m = media[part];
                    entryPart = mediaRefPayload(uint32_t(e.payload.size()), part, m.size());
                    append(m, e.payload);
                }
                setSequence(in, int(k), 0, entryPart);
            }
        }
        if (a.threeFrequency) {
            const ThreeFrequency &t = *a.threeFrequency;
            setPart(in, "sequence " + std::to_string(-(int64_t(a.sequence) + 1)), threeFrequencyHeader(t));
            for (size_t k = 0; k < t.sequences.size(); ++k) {
                const Sequence3f &q = t.sequences[k];
                // The file holds two blocks, samples and positions, 28 + 7304 + 28 + 12240 = 19600
                // bytes. The part joins the same payloads without block headers, 19544 bytes.
                Bytes file = blockHeader(q.kind, 7304);
                append(file, sequencePayload(q));
                append(file, blockHeader(38, 12240));
                append(file, sequenceGpsPayload(q));
                both("%s/meas/f_%u/%d%s", int(k), q.cName, file);
                Bytes p = sequencePayload(q);
                append(p, sequenceGpsPayload(q));
                setSequence(in, int(k), uint32_t(a.sequence), p);
            }
        }
    }
}

// The id is padded to four digits but not cut: 3 gives "meas0003.dat", 12345 gives
// "meas12345.dat".
std::string recordFile(const std::string &drive, uint32_t id)
{
    char name[40];
    std::snprintf(name, sizeof name, "%s/meas/meas%04u.dat", drive.c_str(), unsigned(id));
    return name;
}

// The reader and the size callback hold only the name and fetch the content on each request, so
// setting a part again changes what is served at once.
void setPart(Instrument &in, const std::string &name, const Bytes &content)
{
    in.state<Store>().parts[name] = content;
    DeviceFiles &fs = deviceFiles(in);
    // A part opened with (chunk length, offset) gives that chunk.
    fs.readers[name] = [name](Instrument &inst, uint32_t length, uint32_t offset, Bytes &out) {
        const Bytes &p = inst.state<Store>().parts[name];
        out.clear();
        // A request past the end succeeds with no bytes, and one that crosses the end is
        // shortened: 400 bytes at offset 800 of a 1000-byte part return 200.
        if (offset < p.size()) {
            const size_t n = std::min<size_t>(length, p.size() - offset);
            out.assign(p.begin() + long(offset), p.begin() + long(offset + n));
        }
        return true;
    };
    // A size callback already present is kept, so a size set with reportSize survives a later
    // setPart.
    if (!fs.infos.count(name)) {
        fs.infos[name] = [name](Instrument &inst, uint32_t &size) {
            size = uint32_t(inst.state<Store>().parts[name].size());
            return true;
        };
    }
}

// Several measurements may have a sequence k, so content is keyed by k and the second request
// value. One reader per k serves them all; installing it again is harmless because it captures
// nothing but k.
void setSequence(Instrument &in, int k, uint32_t second, const Bytes &content)
{
    in.state<Store>().sequences[{k, second}] = content;
    const std::string name = "sequence " + std::to_string(k);
    // The second request value says which measurement's sequence k is meant.
    deviceFiles(in).readers[name] = [k](Instrument &inst, uint32_t length, uint32_t second, Bytes &out) {
        const auto &all = inst.state<Store>().sequences;
        auto it = all.find({k, second});
        if (it == all.end()) return false;
        out.assign(it->second.begin(),
                   it->second.begin() + long(length ? std::min<size_t>(length, it->second.size()) : it->second.size()));
        return true;
    };
}

// Fixes the size reported for a part whatever it holds, replacing any callback there, so the
// reported and the served size can differ.
void reportSize(Instrument &in, const std::string &name, uint32_t size)
{
    deviceFiles(in).infos[name] = [size](Instrument &, uint32_t &s) {
        s = size;
        return true;
    };
}

// Files are named by the record's id, parts by its slot: record 3 in slot 2 is "meas0003.dat" on
// the drives but "record 2" in the circle buffer.
void addRecord(Instrument &in, uint32_t slot, const RecordBuilder &record)
{
    p13State(in).records[slot] = {record.id(), 1};
    DeviceFiles &fs = deviceFiles(in);
    const Bytes file = record.fatfs();
    fs.files[recordFile("0:", record.id())] = file;
    fs.files[recordFile("2:", record.id())] = file;
    std::map<int32_t, Bytes> media;
    // Each slot has a multimedia part of its own, so the offsets in a record's references start
    // from 0.
    const int32_t part = int32_t(100 + slot);
    setPart(in, "record " + std::to_string(slot), record.circle(media, part));
    record.serveOutside(in, media, part);
    // Installed last, once circle() and serveOutside() have both added their bytes.
    for (const auto &m : media) setPart(in, "multimedia " + std::to_string(m.first), m.second);
}

// Half a second of a 440 Hz tone: mono, 16 bits, 8000 samples a second, 44 + 8000 = 8044 bytes.
// The fields are written strictly in file order because the tags go to the current end, which must
// be 8 for "WAVEfmt " and 36 for "data".
Bytes demoWav()
{
    const uint32_t rate = 8000, samples = 4000;
    Bytes w;
    const char *riff = "RIFF";
    w.insert(w.end(), riff, riff + 4);
    // The RIFF size leaves out its own first 8 bytes: 8044 - 8 = 8036.
    le::put32(w, 4, 36 + samples * 2);
    const char *fmt = "WAVEfmt ";
    w.insert(w.end(), fmt, fmt + 8);
    le::put32(w, 16, 16);
    le::put16(w, 20, 1);
    le::put16(w, 22, 1);
    le::put32(w, 24, rate);
    le::put32(w, 28, rate * 2);
    le::put16(w, 32, 2);
    le::put16(w, 34, 16);
    const char *data = "data";
    w.insert(w.end(), data, data + 4);
    le::put32(w, 40, samples * 2);
    for (uint32_t i = 0; i < samples; ++i)
        le::put16(w, 44 + 2 * i, uint16_t(int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / rate))));
    return w;
}

Bytes demoJpeg()
{
    // A 32 x 24 picture of a yellow ellipse on green.
    static const uint8_t kJpeg[] = {
        0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x01, 0x00, 0x64,
        0x00, 0x64, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x14, 0x0E, 0x0F, 0x12, 0x0F, 0x0D, 0x14,
        0x12, 0x10, 0x12, 0x17, 0x15, 0x14, 0x18, 0x1E, 0x32, 0x21, 0x1E, 0x1C, 0x1C, 0x1E, 0x3D, 0x2C,
        0x2E, 0x24, 0x32, 0x49, 0x40, 0x4C, 0x4B, 0x47, 0x40, 0x46, 0x45, 0x50, 0x5A, 0x73, 0x62, 0x50,
        0x55, 0x6D, 0x56, 0x45, 0x46, 0x64, 0x88, 0x65, 0x6D, 0x77, 0x7B, 0x81, 0x82, 0x81, 0x4E, 0x60,
        0x8D, 0x97, 0x8C, 0x7D, 0x96, 0x73, 0x7E, 0x81, 0x7C, 0xFF, 0xDB, 0x00, 0x43, 0x01, 0x15, 0x17,
        0x17, 0x1E, 0x1A, 0x1E, 0x3B, 0x21, 0x21, 0x3B, 0x7C, 0x53, 0x46, 0x53, 0x7C, 0x7C, 0x7C, 0x7C,
        0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C,
        0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C,
        0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0xFF, 0xC0,
        0x00, 0x11, 0x08, 0x00, 0x18, 0x00, 0x20, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11,
        0x01, 0xFF, 0xC4, 0x00, 0x1F, 0x00, 0x00, 0x01, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
        0x0A, 0x0B, 0xFF, 0xC4, 0x00, 0xB5, 0x10, 0x00, 0x02, 0x01, 0x03, 0x03, 0x02, 0x04, 0x03, 0x05,
        0x05, 0x04, 0x04, 0x00, 0x00, 0x01, 0x7D, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21,
        0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23,
        0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17,
        0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A,
        0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A,
        0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A,
        0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
        0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7,
        0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5,
        0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1,
        0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFF, 0xC4, 0x00, 0x1F, 0x01, 0x00, 0x03,
        0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
        0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0xFF, 0xC4, 0x00, 0xB5, 0x11, 0x00,
        0x02, 0x01, 0x02, 0x04, 0x04, 0x03, 0x04, 0x07, 0x05, 0x04, 0x04, 0x00, 0x01, 0x02, 0x77, 0x00,
        0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13,
        0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0, 0x15,
        0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26, 0x27,
        0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
        0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
        0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
        0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6,
        0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4,
        0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE2,
        0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9,
        0xFA, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0xAB,
        0x56, 0x23, 0xB3, 0x95, 0xC6, 0x70, 0x17, 0xFD, 0xEA, 0x6D, 0xA8, 0x06, 0xE1, 0x37, 0x74, 0xCF,
        0xEB, 0xDA, 0xB5, 0x6B, 0x8E, 0x52, 0xB0, 0xE1, 0x05, 0x2D, 0x59, 0x99, 0x25, 0x9C, 0xA8, 0x33,
        0x80, 0xDF, 0xEE, 0xD5, 0x7A, 0xDB, 0xAC, 0xAB, 0xA0, 0x05, 0xC3, 0xED, 0xE9, 0x9F, 0xD7, 0xBD,
        0x11, 0x95, 0xC2, 0x70, 0x51, 0xD5, 0x11, 0x02, 0x41, 0xC8, 0x38, 0x22, 0xAD, 0x47, 0x7C, 0xEA,
        0x30, 0xEA, 0x1F, 0xDF, 0xA5, 0x14, 0x55, 0x34, 0x99, 0x9A, 0x93, 0x5B, 0x04, 0x97, 0xCE, 0xC3,
        0x08, 0xA1, 0x3D, 0xFA, 0xD5, 0x52, 0x49, 0x39, 0x27, 0x24, 0xD1, 0x45, 0x09, 0x24, 0x0E, 0x4D,
        0xEE, 0x7F, 0xFF, 0xD9};
    return Bytes(kJpeg, kJpeg + sizeof kJpeg);
}

namespace {

// What orvane-sim serves a QX-07: a discrete measurement with its position and a
// note, a scanner profile with a density, a spoken note and a picture, a borehole
// log, an induced-polarisation decay and a three-frequency scan.
SampleRecords samples({13}, [](Instrument &in) {
    Measurement susc;
    susc.values = {1.25f, 1.31f, 1.28f};
    Measurement cond;
    // 120 values swinging between 10 and 30, well within the 480 a scanner payload holds.
    for (int i = 0; i < 120; ++i) cond.values.push_back(float(20 + 10 * std::sin(i / 12.0)));
    addRecord(in, 0, RecordBuilder(1).discrete(0, susc).gps(49.2096f, 16.6f, 231.5f).text("Outcrop A"));
    addRecord(in, 1, RecordBuilder(2, Stamp{2024, 5, 18, 9, 5, 7}).scanner(11, cond).density(2.65f));
    // Two media in one record: in the circle form the sound starts at 0 of "multimedia 102" and
    // the picture at 8044, straight after it.
    addRecord(
        in, 2,
        RecordBuilder(3, Stamp{2024, 5, 18, 9, 30, 0}).discrete(3, susc).voiceNote(demoWav()).picture(demoJpeg()));
    // A borehole log kept apart, a decay and a three-frequency scan.
    Borehole hole;
    hole.name = "BH-1";
    // Six entries from 0.5 to 3.0 deep, alternating between types 0 and 3. The text and the
    // picture follow as entries 6 and 7 with depths of 1.0 and 2.0, so the entries are not in
    // order of depth.
    for (int k = 0; k < 6; ++k) {
        Measurement m;
        m.values = {float(1 + k), float(1.2 + k)};
        hole.entries.push_back({0.5f * float(k + 1), k % 2 ? 3 : 0, discretePayload(m)});
    }
    hole.entries.push_back({1.0f, 16, boreholeTextPayload("Clay")});
    hole.entries.push_back({2.0f, 15, demoJpeg()});
    addRecord(in, 3, RecordBuilder(4, Stamp{2024, 5, 19, 10, 0, 0}).borehole2(hole, 1));
    Ip ip;
    ip.mx = 12.5f;
    ip.mxError = 0.25f;
    ip.resistivity = 1500;
    ip.current = 850;
    ip.voltage = 12000;
    ip.deltaT = 0.0005f;
    // Twenty flat samples, then an exponential decay that falls to about 37 % every 120 samples:
    // 28000 at sample 20, 10300 at sample 140.
    for (int i = 0; i < 600; ++i) ip.raw.push_back(uint16_t(i < 20 ? 30000 : 28000 * std::exp(-(i - 20) / 120.0)));
    addRecord(in, 4, RecordBuilder(5, Stamp{2024, 5, 19, 11, 0, 0}).ip(ip));
    ThreeFrequency scan;
    for (uint16_t kind : {32, 35, 33, 36}) {
        Sequence3f q;
        q.kind = kind;
        q.base = 100000 + kind;
        for (int i = 0; i < 60; ++i) {
            q.values.push_back(float(10 + 5 * std::sin(i / 8.0)));
            q.states.push_back(i < 5 ? 1 : 0);
            q.diffs.push_back(i * 3);
            q.gps.push_back({49.2f, 16.6f, 230});
        }
        scan.sequences.push_back(q);
    }
    // Sequence 2, where the borehole log has 1, gives the header a part of its own, "sequence -3"
    // beside "sequence -2". The four scans are stored under second value 2 and so do not replace
    // the borehole entries, which use 0.
    addRecord(in, 5, RecordBuilder(6, Stamp{2024, 5, 19, 12, 0, 0}).threeFrequency(scan, 2));
});

} // namespace

} // namespace qx07
} // namespace orvsim
