// Every handheld generation's command table: the reads it marks are asked again on a
// line that turned slow, every other command never (tests/device/read_marks.h).

#include "protocols/p11_comm.h"
#include "protocols/p12_comm.h"
#include "protocols/p14_comm.h"
#include "protocols/p15_comm.h"
#include "protocols/p22_comm.h"
#include "protocols/p24_comm.h"
#include "protocols/p25_comm.h"
#include "tests/device/device_fixture.h"
#include "tests/device/read_marks.h"
#include "tests/sim/sim_handheld.h"

#include <set>

namespace {

using readmarks::Row;

// The commands that read a record, a status or a list and change nothing: the same
// in every generation that has them.
const std::set<int> kReads = {
    HH_CMD_GET_VERSIONS,
    HH_CMD_GET_DATE_TIME,
    HH_CMD_GET_SERIAL_NUMBER,
    HH_CMD_GET_EVENT_FILTER,
    HH_CMD_GET_INHIBITION,
    HH_CMD_GET_PARAMS,
    HH_CMD_GET_STATUS,
    HH_CMD_GET_GPS_POWER,
    HH_CMD_GET_LEDS,
    HH_CMD_GET_MEMORY_USAGE,
    HH_CMD_GET_CALIBRATION_METHOD_NAMES,
    HH_CMD_GET_CALIBRATION_METHODS,
    HH_CMD_DOWNLOAD_CALIBRATION_SPECTRUM,
    HH_CMD_GET_MOTION_SENSOR_DATA,
    HH_CMD_GET_ETHERNET_LIST,
    HH_CMD_GET_USB_GADGET_LIST,
    HH_CMD_GET_WIFI_IPV4_LIST,
    HH_CMD_GET_WIFI_IPV6_LIST,
    HH_CMD_GET_NUCLIDE_LIBRARY,
    HH_CMD_GET_EXPANDED_STAB_SPECT,
    HH_CMD_GET_MEAS_STATE,
    HH_CMD_GET_VIRTUAL_COMPONENTS,
    HH_CMD_BT_INQUIRY_GET_RESULTS,
    HH_CMD_GET_TIME,
    HH_CMD_GET_DATE,
    HH_CMD_GET_LOGGED_USER,
    HH_CMD_LIST_FILE,
    HH_CMD_CURRENT_PALLET_ID,
    HH_CMD_GET_HOLE_STATE,
    HH_CMD_GET_LAST_UNFINISHED_PALLET,
    HH_CMD_GET_CURRENT_PALLET_DEPTH,
    HH_CMD_GET_CURRENT_PALLET_HOLE,
};

// Commands that wait many seconds (a parameter write, a store, the transfer's
// preparation) are not rows: see read_marks.h.
const int kLongestWaitMs = 5000;

struct Generation {
    const char *name;
    int type;
    const HH_command_set &(*set)();
};

const Generation kGenerations[] = {
    {"P11", 11, P11_command_set}, {"P12", 12, P12_command_set}, {"P14", 14, P14_command_set},
    {"P15", 15, P15_command_set}, {"P22", 23, P22_command_set}, {"P24", 21, P24_command_set},
    {"P25", 20, P25_command_set},
};

// Each generation's rows in two halves, so that each case ends within its time.
struct Case {
    const Generation *gen;
    int half;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.gen->name << (c.half ? " odd rows" : " even rows"); }

class HandheldReadMarks : public devicetest::DeviceTest, public ::testing::WithParamInterface<Case> {};

TEST_P(HandheldReadMarks, ReadsAreAskedAgainAndNothingElse)
{
    const Generation &g = *GetParam().gen;
    orvsim::Simulator sim(orvsim::configForType(g.type));
    orvsim::attachHandheld(sim);
    PXXDevice dev;
    ASSERT_TRUE(devicetest::connectDevice(dev, sim));
    ASSERT_EQ(dev.type(), g.type);
    ASSERT_EQ(PXX_set_cmd_num_try(dev.connId(), 1), 0);
    const HH_command_set &set = g.set();
    std::vector<Row> rows;
    int reads = 0, index = 0;
    for (const HH_cmd *cmd : set.by_id) {
        if (!cmd || cmd->timeout_ms > kLongestWaitMs) continue;
        const bool read = kReads.count(cmd->id) > 0;
        reads += read;
        if (index++ % 2 != GetParam().half) continue;
        // A zeroed request of the row's size; the simulator refuses some as they stand
        // (no such method, no prepared transfer), which is an answer all the same.
        rows.push_back(Row{std::string(g.name) + " command " + std::to_string(cmd->code), cmd->code, read,
                           [cmd](int c) {
                               int status = 0, result = 0;
                               return HH_send(c, cmd, readmarks::sent<uint8_t>(), readmarks::record<uint8_t>(), &status,
                                              &result, 1);
                           },
                           0, true});
    }
    EXPECT_GT(reads, 0);
    readmarks::runRows(sim, dev.connId(), rows);
    dev.disconnect();
}

std::vector<Case> cases()
{
    std::vector<Case> out;
    for (const Generation &g : kGenerations)
        for (int half = 0; half < 2; ++half) out.push_back({&g, half});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Generations, HandheldReadMarks, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &i) {
                             return std::string(i.param.gen->name) + "_" + (i.param.half ? "Odd" : "Even");
                         });

} // namespace
