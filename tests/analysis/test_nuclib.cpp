// Nuclide library images and nuclide codes.

#include "analysis/ident.h"
#include "analysis/nuclib.h"
#include "analysis/nucname.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

std::vector<uint8_t> bytes_of(const void *p, size_t n)
{
    auto b = static_cast<const uint8_t *>(p);
    return std::vector<uint8_t>(b, b + n);
}

std::vector<uint8_t> default_image() { return bytes_of(&def_nuclide_lib_u, sizeof def_nuclide_lib_u); }

// Overwrites four bytes in the byte order of the machine and does not check the offset. In the
// header, length is at 8, checksum at 12 and count at 16; the first entry starts at 20, with its
// code at +4 and its line count at +20.
void put32(std::vector<uint8_t> &v, size_t off, int32_t x) { std::memcpy(&v[off], &x, 4); }

std::vector<uint8_t> packed_default()
{
    std::vector<uint8_t> p(NUCLIB_FIXED_SIZE);
    int len = -1;
    // An EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one. After a failure the image comes back empty, as a length of 0 or
    // less is turned into size 0.
    EXPECT_EQ(nuclib_compress(&def_nuclide_lib_u, NUCLIB_FIXED_SIZE, p.data(), (int)p.size(), &len), 0);
    p.resize(len > 0 ? len : 0);
    return p;
}

// The header is left out, so storing the result in the header does not change it. The value fits
// in one byte, and 0 is also what an unset checksum looks like.
int xor_of(const std::vector<uint8_t> &v)
{
    uint8_t x = 0;
    for (size_t i = NUCLIB_HEADER_SIZE; i < v.size(); ++i) x ^= v[i];
    return x;
}

} // namespace

TEST(NuclideLibrary, DefaultLibraryIsValidWithItsSlots)
{
    EXPECT_EQ(nuclib_check_library(&def_nuclide_lib_u, NUCLIB_FIXED_SIZE), 1);
    int used = 0;
    for (int i = 0; i < NUCLIB_SLOTS; ++i) {
        const nuclide_slot &s = def_nuclide_lib_u.slot[i];
        if (s.head.tag == NUCLIB_ENTRY_TAG) {
            ++used;
            // Counting before comparing makes this fail at the first used slot after a gap.
            EXPECT_EQ(i, used - 1) << "used slots come first";
            // In the fixed layout the line count is the capacity of the slot, not the number of
            // lines in use: 24 + 15 * 8 = 144 bytes per slot.
            EXPECT_EQ(s.head.lines, 15);
            EXPECT_EQ(s.head.factor, 1.0f);
        } else {
            // An unused slot must be zero throughout, not just in its tag.
            std::vector<uint8_t> zero(NUCLIB_SLOT_SIZE, 0);
            EXPECT_EQ(std::memcmp(&s, zero.data(), NUCLIB_SLOT_SIZE), 0);
        }
    }
    EXPECT_EQ(used, 27);
    EXPECT_EQ(def_nuclide_lib_u.header.length, 0);
    // The header counts all 100 slots, although only 27 are used.
    EXPECT_EQ(def_nuclide_lib_u.header.count, 100);
    const nuclide_slot &cs = def_nuclide_lib_u.slot[14];
    EXPECT_EQ(cs.head.code, 0x28937);
    EXPECT_EQ(cs.head.required, 1);
    EXPECT_EQ(cs.line[0].energy, 662);
    EXPECT_FLOAT_EQ(cs.line[0].intensity, 0.85f);
    // Energies may be stored negative, so code that reads lines directly must allow for the sign.
    EXPECT_EQ(def_nuclide_lib_u.slot[0].line[2].energy, -609);
    EXPECT_EQ(def_nuclide_lib_u.slot[9].line[0].energy, -6666);
}

TEST(NuclideLibrary, CompressAndUncompressRoundTrip)
{
    auto packed = packed_default();
    // Lines in use per entry, in slot order. Compressing drops the empty lines, so these become
    // the packed line counts.
    const int lines[27] = {10, 9, 5, 4, 3, 13, 13, 10, 5, 3, 6, 4, 8, 3,
                           2,  1, 2, 1, 2, 2, 3, 2, 2, 2, 1, 2, 2};
    int sum = 0;
    // 27 heads of 24 bytes and 120 lines of 8 bytes make 1608, and the header brings the image to
    // 1628 bytes. The length field holds the 1608 without the header.
    for (int n : lines) sum += 24 + 8 * n;
    ASSERT_EQ((int)packed.size(), 20 + sum);
    const nuclide_library *h = reinterpret_cast<const nuclide_library *>(packed.data());
    EXPECT_EQ(h->count, 27);
    EXPECT_EQ(h->length, sum);
    EXPECT_EQ(h->checksum, 0);
    for (int i = 0; i < 27; ++i) {
        // Packed entries differ in size, so an entry's position depends on the line counts of
        // those before it.
        const nuclide_entry *e = get_nuclide(packed.data(), (int)packed.size(), i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->lines, lines[i]) << i;
        EXPECT_EQ(e->code, def_nuclide_lib_u.slot[i].head.code);
    }
    EXPECT_EQ(nuclib_check_library(packed.data(), (int)packed.size()), 1);

    // The fill shows that uncompressing writes the whole buffer, including the zeros of unused
    // slots and lines.
    std::vector<uint8_t> fixed(NUCLIB_FIXED_SIZE, 0xEE);
    ASSERT_EQ(nuclib_uncompress(packed.data(), (int)packed.size(), fixed.data(), (int)fixed.size()), 0);
    auto want = default_image();
    // The built-in library has length 0, while uncompressing writes the real one, 100 * 144. This
    // is the only difference between the two images.
    put32(want, 8, 14400);
    EXPECT_EQ(fixed, want);
    EXPECT_EQ(nuclib_check_library(fixed.data(), NUCLIB_FIXED_SIZE), 1);

    // Compressing the uncompressed image gives the same packed image.
    std::vector<uint8_t> again(NUCLIB_FIXED_SIZE);
    int len = 0;
    ASSERT_EQ(nuclib_compress(fixed.data(), NUCLIB_FIXED_SIZE, again.data(), (int)again.size(), &len), 0);
    again.resize(len);
    EXPECT_EQ(again, packed);

    // A checksum written into the packed image is honoured.
    auto summed = packed;
    put32(summed, 12, xor_of(summed));
    EXPECT_EQ(nuclib_check_library(summed.data(), (int)summed.size()), 1);
    EXPECT_EQ(nuclib_uncompress(summed.data(), (int)summed.size(), fixed.data(), (int)fixed.size()), 0);
}

TEST(NuclideLibrary, EmptyLibraries)
{
    std::vector<uint8_t> v(20, 0);
    put32(v, 0, NUCLIB_MAGIC);
    put32(v, 4, NUCLIB_VERSION);
    // A header alone, with count 0 and length 0, is a valid library, and it is compressed to the
    // same 20 bytes.
    EXPECT_EQ(nuclib_check_library(v.data(), 20), 1);
    std::vector<uint8_t> packed(100);
    int len = -1;
    EXPECT_EQ(nuclib_compress(v.data(), 20, packed.data(), 100, &len), 0);
    EXPECT_EQ(len, 20);
    // Claims one slot of data after the header where there is none.
    put32(v, 8, 144);
    EXPECT_EQ(nuclib_check_library(v.data(), 20), 0);
}

TEST(NuclideLibrary, ChecksumComparedOnlyWhenSet)
{
    auto v = default_image();
    int x = xor_of(v);
    put32(v, 12, x);
    EXPECT_EQ(nuclib_check_library(v.data(), (int)v.size()), 1);
    // A wrong checksum has to be non-zero as well: if the changed value came out as 0, it would
    // count as unset and the image would pass.
    put32(v, 12, x ^ 0x5A);
    EXPECT_EQ(nuclib_check_library(v.data(), (int)v.size()), 0);
    put32(v, 12, 0);
    // The length must match exactly once it is set: 14400 is accepted and 14399 refused.
    put32(v, 8, 14400);
    EXPECT_EQ(nuclib_check_library(v.data(), (int)v.size()), 1);
    put32(v, 8, 14399);
    EXPECT_EQ(nuclib_check_library(v.data(), (int)v.size()), 0);
}

// Malformed images: what the check, the conversions, the entry look-up and
// the identification make of each.
TEST(NuclideLibrary, MalformedImagesAreRefused)
{
    auto packed = packed_default();
    // The first entry has 10 lines and takes 104 bytes, so offset 20 + 104 is the tag of the
    // second, and 20 + 20 is the line count of the first. The huge line count times 8 bytes is
    // 2^31, which no longer fits a 32-bit int, so a size computed that way could wrap.
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> edit;
        // Expected result of the check: 0 for a broken image, but -1 for an unknown tag. Since -1
        // is true in a condition, callers must compare with 1.
        int check;
    } cases[] = {
        {"shorter than the header", [](std::vector<uint8_t> &v) { v.resize(12); }, 0},
        {"wrong magic", [](std::vector<uint8_t> &v) { put32(v, 0, 0xBDDB); }, 0},
        {"wrong version", [](std::vector<uint8_t> &v) { put32(v, 4, 0x1002); }, 0},
        {"negative count", [](std::vector<uint8_t> &v) { put32(v, 16, -1); }, 0},
        {"count past the image", [](std::vector<uint8_t> &v) { put32(v, 16, 0x7FFFFFFF); }, 0},
        {"last entry cut", [](std::vector<uint8_t> &v) { v.resize(v.size() - 3); }, 0},
        {"entry head cut", [](std::vector<uint8_t> &v) { v.resize(20 + 10); put32(v, 16, 1); }, 0},
        {"negative line count", [](std::vector<uint8_t> &v) { put32(v, 20 + 20, -5); }, 0},
        {"huge line count", [](std::vector<uint8_t> &v) { put32(v, 20 + 20, 0x10000000); }, 0},
        {"unknown tag", [](std::vector<uint8_t> &v) { put32(v, 20 + 104, 0x1234); }, -1},
        {"length mismatch", [](std::vector<uint8_t> &v) { put32(v, 8, 4); }, 0},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> v = packed;
        put32(v, 8, 0);   // length not compared unless a case sets it
        c.edit(v);
        // Taken after the edit, because some cases shorten the image.
        int size = (int)v.size();
        EXPECT_EQ(nuclib_check_library(v.data(), size), c.check) << c.what;
        std::vector<uint8_t> fixed(NUCLIB_FIXED_SIZE);
        EXPECT_EQ(nuclib_uncompress(v.data(), size, fixed.data(), (int)fixed.size()), -1) << c.what;
        std::vector<uint8_t> out(NUCLIB_FIXED_SIZE);
        // Starts at 99 to show that a failed compression sets the length to 0.
        int len = 99;
        EXPECT_EQ(nuclib_compress(v.data(), size, out.data(), (int)out.size(), &len), -1) << c.what;
        EXPECT_EQ(len, 0) << c.what;
        XP_peak p;
        std::memset(&p, 0, sizeof p);
        // The peak itself is acceptable and would fit Cs-137, so the -1 must come from the
        // library.
        p.energy = 662;
        p.area = 100;
        ident_result r;
        EXPECT_EQ(identify(&p, 1, v.data(), size, 0, &r, nullptr, 0), -1) << c.what;
    }
    EXPECT_EQ(nuclib_check_library(nullptr, 100), 0);
}

TEST(NuclideLibrary, EntryLookUpStaysInsideTheImage)
{
    auto packed = packed_default();
    int size = (int)packed.size();
    EXPECT_NE(get_nuclide(packed.data(), size, 26), nullptr);
    EXPECT_EQ(get_nuclide(packed.data(), size, 27), nullptr);
    EXPECT_EQ(get_nuclide(packed.data(), size, -1), nullptr);
    // One byte less cuts the last line of the last entry, so the entry is refused as a whole even
    // though its head is complete.
    EXPECT_EQ(get_nuclide(packed.data(), size - 1, 26), nullptr);
    const nuclide_entry *e = get_nuclide(&def_nuclide_lib_u, NUCLIB_FIXED_SIZE, 14);
    ASSERT_NE(e, nullptr);
    // Slots have equal size in the fixed layout, so entry 14 starts at 20 + 144 * 14 = 2036.
    EXPECT_EQ((const uint8_t *)e - (const uint8_t *)&def_nuclide_lib_u, 20 + 144 * 14);
    EXPECT_EQ(nuclide_get_line(e, 1).energy, 32);
    // Slot 99 is empty, yet it is returned because the header counts it. A caller that walks a
    // fixed library has to look at the tag.
    EXPECT_NE(get_nuclide(&def_nuclide_lib_u, NUCLIB_FIXED_SIZE, 99), nullptr);
}

TEST(NuclideLibrary, ConversionsCheckTheirBuffers)
{
    auto packed = packed_default();
    // One byte short of the fixed size, which must be refused even though most slots would be
    // empty.
    std::vector<uint8_t> small(NUCLIB_FIXED_SIZE - 1);
    EXPECT_EQ(nuclib_uncompress(packed.data(), (int)packed.size(), small.data(), (int)small.size()), -1);
    std::vector<uint8_t> out(packed.size() - 1);
    int len = 7;
    // The output buffer is one byte smaller than the packed image. The length is set back to 0, so
    // the 7 does not survive as a seemingly valid size.
    EXPECT_EQ(nuclib_compress(&def_nuclide_lib_u, NUCLIB_FIXED_SIZE, out.data(), (int)out.size(), &len), -1);
    EXPECT_EQ(len, 0);
    // A packed image read with a shorter length than it has.
    std::vector<uint8_t> fixed(NUCLIB_FIXED_SIZE);
    EXPECT_EQ(nuclib_uncompress(packed.data(), (int)packed.size() - 1, fixed.data(), NUCLIB_FIXED_SIZE), -1);
    // A fixed image passed with less than its size.
    EXPECT_EQ(nuclib_check_library(&def_nuclide_lib_u, NUCLIB_FIXED_SIZE - 144), 0);
}

TEST(NuclideLibrary, UncompressKeepsTheFirstHundredEntries)
{
    // 120 one-line entries; slots take the first 100.
    std::vector<uint8_t> v(20);
    // Length and checksum stay 0 and are not compared.
    put32(v, 0, NUCLIB_MAGIC);
    put32(v, 4, NUCLIB_VERSION);
    put32(v, 16, 120);
    for (int i = 0; i < 120; ++i) {
        nuclide_entry e = {NUCLIB_ENTRY_TAG, 1000 + i, 1.0f, 1, 1, 1};
        nuclide_line l = {100.0f + i, 1};
        auto eb = bytes_of(&e, sizeof e), lb = bytes_of(&l, sizeof l);
        v.insert(v.end(), eb.begin(), eb.end());
        v.insert(v.end(), lb.begin(), lb.end());
    }
    std::vector<uint8_t> fixed(NUCLIB_FIXED_SIZE);
    // Dropping the last 20 entries is not an error; the call still returns 0.
    ASSERT_EQ(nuclib_uncompress(v.data(), (int)v.size(), fixed.data(), NUCLIB_FIXED_SIZE), 0);
    const nuclide_library_fixed *f = reinterpret_cast<const nuclide_library_fixed *>(fixed.data());
    EXPECT_EQ(f->slot[99].head.code, 1099);
    // The packed entry had one line, but the slot reports its capacity of 15 and the unused lines
    // are zero.
    EXPECT_EQ(f->slot[99].head.lines, 15);
    EXPECT_EQ(f->slot[99].line[0].energy, 199);
    EXPECT_EQ(f->slot[99].line[1].energy, 0);
}

TEST(NuclideCodes, NamesAndTypes)
{
    // Above the nine mass bits, bits 17 to 19 hold the type, bit 20 adds "m" and bit 21 adds "sh".
    // In 0x14632B the low byte 43 is Tc, the mass is 99, the type is 2 and bit 20 is set, which
    // gives Tc-99m and MED. A mass of 0 is not printed. Code 128 has an empty type whatever its
    // type bits are, and -1 has all bits set.
    struct Case { int code; const char *name; const char *type; } cases[] = {
        {0x28937, "Cs-137", "IND"},
        {0x14632B, "Tc-99m", "MED"},
        {0x2813, "K-40", "NAT"},
        {0x6EB5C, "U-235", "SNM"},
        {128, "Unidentified", ""},
        {128 | (3 << 17), "Unidentified", ""},
        {200, "NU", "NAT"},
        {201 | (233 << 8), "DU-233", "NAT"},
        {202, "LEU", "NAT"},
        {203, "HEU", "NAT"},
        {104, "Rf", "NAT"},
        {105, "Db", "NAT"},
        {111, "Rg", "NAT"},
        {112, "Uub", "NAT"},
        {118, "UUo", "NAT"},
        {119, "Undefined", "NAT"},
        {0, "", "NAT"},
        {0x37 | (137 << 8) | (4 << 17), "Cs-137", ""},
        {0x37 | (134 << 8) | (1 << 21), "Cs-134sh", "NAT"},
        {128 | (511 << 8) | (1 << 20) | (1 << 21), "Unidentified-511msh", ""},
        {-1, "Undefined-511msh", ""},
    };
    for (const Case &c : cases) {
        char name[32], type[8];
        // Filled with a letter so that a missing end of string would show up in the comparison.
        std::memset(name, 'x', sizeof name);
        get_nuclide_name(c.code, name);
        get_nuclide_type(c.code, type);
        EXPECT_STREQ(name, c.name) << std::hex << c.code;
        EXPECT_STREQ(type, c.type) << std::hex << c.code;
        EXPECT_LT(std::strlen(name), (size_t)NUCLIDE_NAME_SIZE);
    }
    char small[4];
    get_nuclide_name(0x28937, small, sizeof small);
    // The size includes the final zero, so a buffer of 4 keeps three characters.
    EXPECT_STREQ(small, "Cs-");
}
