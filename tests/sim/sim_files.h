#ifndef ORVANE_TESTS_SIM_SIM_FILES_H
#define ORVANE_TESTS_SIM_SIM_FILES_H

// The instrument's device files (commands 8402 to 8405): named files, a receive
// buffer of a set capacity, chunked reads and writes, short deliveries and a failing
// chunk on demand, and the status-information record. A generation serves them for
// its device types by declaring, in a file of its own,
//     static orvsim::FileSystemSetup fs({9}, [](orvsim::Instrument &in, orvsim::DeviceFiles &f) {
//         f.files["run/status"] = orvsim::Bytes(88, 0);
//     });
// and a test reaches them with
//     sim.withInstrument([](orvsim::Instrument &in) { orvsim::deviceFiles(in).capacity = 100; });

#include "tests/sim/sim.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvsim {

struct DeviceFiles {
    uint32_t capacity = 65536;    // receive buffer (buffer information, word 5)
    uint32_t write_chunk = 4096;  // largest chunk one 8403 takes (word 3)
    uint32_t read_chunk = 4096;   // largest chunk one 8404 delivers (open reply, word 4)
    uint32_t second = 0;          // second buffer figure (word 6)
    uint32_t short_write = 0;     // a chunk takes at most this many bytes (0: what came)
    uint32_t short_read = 0;      // a chunk delivers at most this many bytes (0: as asked)
    int fail_chunk_at = -1;       // the chunk command with this number (from 0, counted
                                  // from the last 8402) is refused, once
    uint32_t commit_result = 0;   // result word of a commit
    // The commit of this file with this number (from 0, counting every commit of
    // that name) is answered with status fail_commit_status (0: a refusal), once.
    std::string fail_commit_name;
    int fail_commit_at = -1;
    uint8_t fail_commit_status = 0;
    uint32_t status_value = 0;    // the status-information record
    uint32_t status_state = 0;

    // Plain files by name; a file opened with a first argument reads from that offset.
    std::map<std::string, Bytes> files;
    // Files whose content depends on the open request's two arguments (records by
    // index, parts by position); false: no such file.
    std::map<std::string, std::function<bool(Instrument &, uint32_t a, uint32_t b, Bytes &content)>> readers;
    // Commits handled by the generation; the result is the commit's result word, or
    // negative to answer with that status (as its absolute value).
    std::map<std::string, std::function<int(Instrument &, uint32_t a, uint32_t b, const Bytes &data)>> writers;
    // Commits of every other name, when set (else the buffer becomes the file).
    std::function<int(Instrument &, const std::string &name, uint32_t a, uint32_t b, const Bytes &data)> any_writer;
    // File information handled by the generation; false: no such file.
    std::map<std::string, std::function<bool(Instrument &, uint32_t &size)>> infos;

    struct Commit {
        std::string name;
        uint32_t a, b;
        Bytes data;
        bool refused = false; // by fail_commit_at
    };
    std::vector<Commit> commits;  // every commit, in order

    // Transfer state.
    Bytes buffer;
    Bytes open;
    bool opened = false;
    int chunks = 0;
    bool initialised = false;
};

// The device files of the instrument (set up for its device type on first use).
DeviceFiles &deviceFiles(Instrument &in);

// Serves commands 8402 to 8405 for the device types and runs `setup` on the files
// the first time they are used.
class FileSystemSetup {
public:
    FileSystemSetup(std::vector<int> device_types, std::function<void(Instrument &, DeviceFiles &)> setup);
};

// Payload of a status-information event or reply.
Bytes statusInfo(uint32_t state, uint32_t value = 0);

// Little-endian helpers for the generations' handlers; a put grows the bytes as
// needed, a get past the end reads 0.
namespace le {
void put16(Bytes &b, size_t at, uint16_t v);
void put32(Bytes &b, size_t at, uint32_t v);
void putF32(Bytes &b, size_t at, float v);
uint16_t get16(const Bytes &b, size_t at);
uint32_t get32(const Bytes &b, size_t at);
float getF32(const Bytes &b, size_t at);
} // namespace le

} // namespace orvsim

#endif
