#ifndef ORVANE_ANALYSIS_NUCLIB_H
#define ORVANE_ANALYSIS_NUCLIB_H

#include <cstdint>

// Nuclide library images. Fixed form: a header and 100 slots of 144 bytes
// (14420 bytes), used slots first, each with 15 lines. Packed form (files and
// instruments): only the used entries, each with its real lines.
// All fields little-endian.

#define NUCLIB_MAGIC 0xBDDA
#define NUCLIB_VERSION 0x1001
#define NUCLIB_ENTRY_TAG 0xABCA
#define NUCLIB_SLOTS 100
#define NUCLIB_SLOT_LINES 15
#define NUCLIB_HEADER_SIZE 20
#define NUCLIB_ENTRY_HEAD_SIZE 24
#define NUCLIB_SLOT_SIZE 144
#define NUCLIB_FIXED_SIZE 14420
#define NUCLIB_NEUTRON_ENERGY 6666.0f

#pragma pack(push, 1)
struct nuclide_library {      // the header; the entries follow directly
    int32_t magic;
    int32_t version;
    int32_t length;           // bytes of all entries; 0 = not checked
    int32_t checksum;         // XOR of all entry bytes; 0 = not checked
    int32_t count;            // entries (slots in the fixed form)
};
struct nuclide_line {
    float energy;             // keV; negative = mandatory line; 0 = unused
    float intensity;          // emission probability per decay
};
struct nuclide_entry {        // head of an entry; `lines` nuclide_line follow
    int32_t tag;              // NUCLIB_ENTRY_TAG, or 0 for an empty slot
    int32_t code;             // nuclide code
    float factor;
    int32_t required;
    int32_t counted;
    int32_t lines;
};
struct nuclide_slot {         // one slot of the fixed form
    nuclide_entry head;
    nuclide_line line[NUCLIB_SLOT_LINES];
};
struct nuclide_library_fixed {
    nuclide_library header;
    nuclide_slot slot[NUCLIB_SLOTS];
};
#pragma pack(pop)
static_assert(sizeof(nuclide_library) == NUCLIB_HEADER_SIZE, "library header");
static_assert(sizeof(nuclide_line) == 8, "library line");
static_assert(sizeof(nuclide_entry) == NUCLIB_ENTRY_HEAD_SIZE, "library entry head");
static_assert(sizeof(nuclide_slot) == NUCLIB_SLOT_SIZE, "library slot");
static_assert(sizeof(nuclide_library_fixed) == NUCLIB_FIXED_SIZE, "fixed library image");

// The built-in default library (fixed form, 27 used slots).
extern const nuclide_library_fixed def_nuclide_lib_u;

// Every function takes the size of the image it reads or the room of the
// buffer it writes; nothing is read or written beyond them.

// 1 valid, 0 invalid (magic, version, length, checksum, or an entry that runs
// past `size`), -1 an entry with an unknown tag.
int nuclib_check_library(const void *image, int size);

// Fixed form to packed form. 0, or -1 (then *packed_length is 0).
int nuclib_compress(const void *fixed, int fixed_size, void *packed, int packed_room,
                    int *packed_length);

// Packed form to fixed form; fixed_room must be at least NUCLIB_FIXED_SIZE.
// 0, or -1 for a bad image or an entry that needs bytes beyond packed_length.
int nuclib_uncompress(const void *packed, int packed_length, void *fixed, int fixed_room);

// Entry `index` of an image (either form), or null when the image has no such
// entry or it would run past `size`. An entry tagged NUCLIB_ENTRY_TAG is
// followed by its `lines` lines; an empty slot (tag 0) has none.
const nuclide_entry *get_nuclide(const void *image, int size, int index);

// Line j of an entry returned by get_nuclide (j below its `lines`).
nuclide_line nuclide_get_line(const nuclide_entry *entry, int j);

#endif
