#ifndef ORVANE_TESTS_SIM_SIM_HANDHELD_H
#define ORVANE_TESTS_SIM_SIM_HANDHELD_H

// The handheld generations (P11, P12, P14, P15, P22, P24, P25) in the simulator:
// each generation's file (sim_p12.cpp, ...) gives its command sizes, and this engine
// answers them from the state below: fixed records by request code, calibration
// methods by name, and a record store with id lists, chunked downloads (checking
// every chunk request's token, option and offset) and deletion. Faults can be
// placed on any step of a transfer.
//
//     orvsim::Simulator sim(orvsim::configForType(12));
//     orvsim::attachHandheld(sim);          // needed for a Drop fault inside a transfer
//     sim.withInstrument([](orvsim::Instrument &in) {
//         auto &h = orvsim::handheldState(in);
//         h.records[8201] = params;          // what 8201 answers
//         h.store.lists[2] = {7, 9};
//         h.store.records[{2, 7}] = record;  // kind 2, id 7
//         h.store.faults.push_back({orvsim::TxStep::Chunk, 1, orvsim::TxFault::Short, 100});
//         h.store.list_kinds[14] = {19};     // what a deletion in list 14 removes
//     });

#include "tests/sim/sim.h"
#include "tests/sim/sim_methods.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvsim {

enum class TxStep { Info = 1, Prepare = 2, Chunk = 3 };

enum class TxFault {
    Short,        // the reply payload cut to `value` bytes
    Oversize,     // `value` bytes appended to the reply payload
    Empty,        // a reply without payload
    Status,       // the reply with status `value`
    Refuse,       // a refusal frame
    Silence,      // no answer
    Drop,         // the line dropped instead of an answer
    WrongToken,   // the instrument's token changed: the request no longer matches
    WrongOffset,  // the instrument lost its place: the request's offset no longer matches
    LongLength,   // the chunk's length word says `value`, more than its data
    ItemCount,    // the prepare reply announces `value` items
    Counter2,     // the prepare reply's second counter (the data size) is `value`
    ResultField,  // the prepare reply's header field is `value`
    EndEarly,     // the chunk says the data ended (length 0) although more is left
};

struct TxFaultAt {
    TxStep step = TxStep::Chunk;
    int chunk = 0;  // for chunks: the chunk index of the transfer, from 0
    TxFault fault = TxFault::Silence;
    int value = 0;
    int skip = 0; // steps of this kind (and chunk) passed over before the fault
};

struct HandheldDeletion {
    uint32_t list = 0, id = 0;
    uint16_t all = 0, purge = 0;
};

struct HandheldStore {
    std::map<int, std::vector<uint32_t>> lists;                        // list -> record ids
    std::map<std::pair<int, int>, std::vector<uint32_t>> sublists;     // (list, parent) -> ids
    std::map<std::pair<int, uint32_t>, Bytes> records;                 // (kind, id) -> bytes
    std::map<int, std::vector<int>> list_kinds;  // the record kinds a deletion in a list removes
    std::set<int> id_kinds;        // record kinds that hold ids: one item announced per id
    // Events sent while the index of a list is prepared (code, payload), in order.
    std::map<int, std::vector<std::pair<uint16_t, Bytes>>> index_events;
    // Called as each record transfer (any kind but the id lists) is prepared, with its
    // kind, its id and how many record transfers were prepared before it; on the
    // simulator's thread, with the instrument's lock held. The prepare reply of each
    // record comes record_delay_ms late.
    std::function<void(int kind, uint32_t id, int before)> on_record;
    int record_delay_ms = 0;
    int records_prepared = 0;
    int chunk_size = 8170;
    bool full_chunks = true;       // chunk replies of 8178 bytes, as the instruments send them
    std::vector<TxFaultAt> faults; // each used once

    // What happened.
    std::vector<HandheldDeletion> deletions;
    int completed = 0;             // transfers that reached their empty chunk
    uint32_t token = 0;            // the token of the current transfer
    std::vector<uint32_t> tokens_given;

    // The current transfer.
    bool prepared = false;
    Bytes data;
    uint32_t option = 0;
    uint32_t expected_offset = 0;
    int chunk_index = 0;
    uint32_t next_token = 0x5A17C0DE;
};

struct HandheldState {
    std::map<uint16_t, Bytes> records;            // reply by request code
    std::map<std::pair<uint16_t, uint32_t>, Bytes> indexed;  // reply by (code, 32-bit request)
    std::map<uint16_t, Bytes> written;            // the last request of each code
    std::map<std::string, Bytes> methods;         // calibration methods by name (sim_methods.h)
    std::map<Bytes, Bytes> calib_spectra;         // 8353 replies by the 22-byte request
    MethodSpectra method_spectra;                 // spectra of the methods, uploaded or placed
    int calib_channels = -1;                      // the channel count 8353 answers (-1: as stored)
    FactoryMethods factory;                       // what 8520 restores
    HandheldStore store;
    Simulator *sim = nullptr;
};

HandheldState &handheldState(Instrument &in);
// Lets a transfer drop the line of this simulator.
void attachHandheld(Simulator &sim);

// A generation's commands for the engine.
struct HandheldCommand {
    uint16_t code;
    int request;  // -1: any size
    int reply;
};
// The codes with their own behaviour; 0 where a generation has none.
struct HandheldCodes {
    uint16_t info = 8410, prepare = 8411, chunk = 8412, del = 8312;
    uint16_t methods_get = 8346, methods_save = 8349, calib_download = 8353;
    uint16_t method_names = 8345, calib_upload = 8352, init_methods = 8520;
    LocalBackground local_background = LocalBackground::BySlot;
    // 8349 renames the method to its rows' name (false: it stays under its name field).
    bool rename_on_save = true;
};
// Fills a generation's table: requests of the wrong size are answered with status 2;
// gets answer indexed[{code, request}] for a 4-byte request, else records[code]
// (zeros of the reply size when unset; the versions record 8001 then begins with the
// shared command set's firmware version, sim_p3.h); a set updates the get of its pair (8202 ->
// 8201, 8016 -> 8015, 8018 -> 8017, 8205 -> 8204, 8301 -> 8302). The method codes
// behave as sim_methods.h says.
void fillHandheld(CommandTable &table, const std::vector<HandheldCommand> &commands, const HandheldCodes &codes);

// What a running instrument adds to a generation's table: `first` before every
// handler (its default records), and `then` after the handler of a code whenever
// that answered with status 0 (a measurement started, a filter set).
void beforeEach(CommandTable &table, std::function<void(Instrument &)> first);
void onAccepted(CommandTable &table, uint16_t code, std::function<void(Instrument &, const Request &)> then);

// The P12 commands (sim_p12.cpp), which P22 shares with other sizes.
const std::vector<HandheldCommand> &p12Commands();

// Little-endian building blocks for tests.
Bytes le32s(const std::vector<uint32_t> &v);
void putU32(Bytes &b, size_t at, uint32_t v);
void putU16(Bytes &b, size_t at, uint16_t v);
uint32_t getU32(const Bytes &b, size_t at);

} // namespace orvsim

#endif
