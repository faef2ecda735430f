// Every command set of the device folder: its reads are asked again on a line that
// turned slow, its writes, erases, starts and commits never (tests/device/read_marks.h).

#include "device/p10_comm.h"
#include "device/p13_comm.h"
#include "device/p16_comm.h"
#include "device/p17_comm.h"
#include "device/p1_comm.h"
#include "device/p20_comm.h"
#include "device/p21_comm.h"
#include "device/p23_comm.h"
#include "device/p2_comm.h"
#include "device/p3_comm.h"
#include "device/p4_comm.h"
#include "device/p5_comm.h"
#include "device/p6_comm.h"
#include "device/p7_comm.h"
#include "device/p8_comm.h"
#include "device/p9_comm.h"
#include "tests/device/device_fixture.h"
#include "tests/device/read_marks.h"
#include "tests/sim/sim_controllers.h"

namespace {

using readmarks::record;
using readmarks::Row;
using readmarks::sent;

// clang-format off
// A read and a command that is not one.
#define READ(code, expr) Row{#expr, uint16_t(code), true, [](int c) { return expr; }}
// A read the simulator refuses as the row asks it (no such entry or file): answered.
#define READ_REFUSED(code, expr) Row{#expr, uint16_t(code), true, [](int c) { return expr; }, 0, true}
// The false in the third field is what sets this row apart from READ: the request is expected to
// go out once and stay unrepeated when no answer comes. #expr keeps the call's source text as the
// row's label. The lambda captures nothing, so expr may use c, constants and free functions such
// as record and sent, but no local variable of the test. Its arguments are evaluated when the row
// is run, not when the table is built.
#define NOT_READ(code, expr) Row{#expr, uint16_t(code), false, [](int c) { return expr; }}
// The unanswered request comes after `skip` answered ones of its code in the call.
#define NOT_READ_AFTER(code, skip, expr) Row{#expr, uint16_t(code), false, [](int c) { return expr; }, skip}
// clang-format on

class ReadMarks : public devicetest::DeviceTest {
protected:
    // The simulator plays `type`; the link identifies it as `identified` (-1: the same).
    void connect(int type, std::function<void(orvsim::Instrument &)> setup = {}, int identified = -1)
    {
        // The simulator has to exist first, because connectDevice joins the new device to it.
        sim = std::make_unique<orvsim::Simulator>(orvsim::configForType(type));
        // An empty std::function is the default and calling one throws, hence the test. The setup
        // runs before the device connects, so the state it leaves is already in place when the
        // link identifies the instrument.
        if (setup) sim->withInstrument(setup);
        dev = std::make_unique<PXXDevice>();
        // The ASSERT_ macros return from the function they stand in and need it to be void, which
        // is why connect reports failure through gtest and not through a result.
        ASSERT_TRUE(devicetest::connectDevice(*dev, *sim));
        // A negative identified means that the link should report the type being played:
        // connect(6) expects 6, while connect(6, {}, 22) would expect 22.
        ASSERT_EQ(dev->type(), identified < 0 ? type : identified);
        // The number of tries belongs to a connection, so it can be set only once connectDevice
        // has given one. With a single ordinary try, a second request for a read has to come from
        // its being marked as a read, and an unmarked command has no general retry to hide behind.
        ASSERT_EQ(PXX_set_cmd_num_try(dev->connId(), 1), 0);
    }
    // Called after connect, since it dereferences both pointers. The connection id handed on here
    // is what the rows' lambdas receive as c.
    void run(const std::vector<Row> &rows) { readmarks::runRows(*sim, dev->connId(), rows); }
    void TearDown() override
    {
        // The device goes before the simulator it is connected to, and the base class cleans up
        // last. Both resets are harmless on a null pointer, so this also works when connect gave
        // up before creating the device.
        dev.reset();
        sim.reset();
        devicetest::DeviceTest::TearDown();
    }
    // Declared before dev on purpose: members are destroyed in reverse order, so even without
    // TearDown the device would go before its simulator.
    std::unique_ptr<orvsim::Simulator> sim;
    std::unique_ptr<PXXDevice> dev;
};

// For use inside the setup passed to connect. It selects which controller the simulated instrument
// plays, so that the P20, P21 and P23 tests can share type 22 and still reach different command
// sets.
void controller(orvsim::Controller kind, orvsim::Instrument &in) { orvsim::controllerState(in).kind = kind; }

// What a command does decides its mark, not whether it hands data back: P1_Button_Test fills a
// record buffer and is still listed as not a read, as are the memory and buzzer tests. The getters
// and setters of the parameters and of the high voltage appear on both sides, one row for each
// direction.
TEST_F(ReadMarks, P1)
{
    connect(1);
    // A row pairs a command code with a call that sends it. Outgoing structures come from sent and
    // results go to record; a new command needs a row with its own code and a buffer of the type
    // its function takes.
    run({
        READ(P1_CMD_GET_SW_VERSION, P1_Get_SW_Version(c, record<char>(), 1)),
        READ(P1_CMD_GET_PARAM, P1_Get_Param(c, record<P1_param>(), 1)),
        READ(P1_CMD_GET_HIGH_VOLTAGE, P1_Get_High_Voltage(c, record<int16_t>(), 1)),
        READ(P1_CMD_GET_4_VOLTAGE, P1_Get_4_Voltage(c, record<int16_t>(), 1)),
        READ(P1_CMD_GET_TEMPERATURE, P1_Get_Temperature(c, record<uint16_t>(), 1)),
        READ(P1_CMD_GET_VOLTAGE, P1_Get_Voltage(c, record<int16_t>(), 1)),
        READ(P1_CMD_GET_CURRENT, P1_Get_Current(c, record<int16_t>(), 1)),
        READ(P1_CMD_GET_ACCUM_CURRENT, P1_Get_Accum_Current(c, record<int16_t>(), 1)),
        NOT_READ(P1_CMD_SET_PARAM, P1_Set_Param(c, sent<P1_param>(), 1)),
        NOT_READ(P1_CMD_TEST_XRAM, P1_Test_XRAM(c, 1)),
        NOT_READ(P1_CMD_START_MEAS, P1_Start_Meas(c, 10, 0, 1)),
        NOT_READ(P1_CMD_STOP_MEAS, P1_Stop_Meas(c, 1)),
        NOT_READ(P1_CMD_START_12BIT, P1_Start_12bit(c, 1, 1)),
        NOT_READ(P1_CMD_BUZZER_TEST, P1_Buzzer_Test(c, 1)),
        NOT_READ(P1_CMD_BUTTON_TEST, P1_Button_Test(c, nullptr, 0, record<uint8_t>(), 16, nullptr, 1)),
        NOT_READ(P1_CMD_SET_LLDISCR, P1_Set_LLDiscr(c, 5, 1)),
        NOT_READ(P1_CMD_SET_OFFSET_ADC, P1_Set_OffsetADC(c, 5, 1)),
        NOT_READ(P1_CMD_SET_HIGH_VOLTAGE, P1_Set_High_Voltage(c, 700, 1)),
        NOT_READ(P1_CMD_SET_BACKLIGHT, P1_Set_Backlight(c, 1, 1)),
    });
}

// P2_Set_Param has two rows with the same call, one for P2_CMD_SET_PARAM and one for
// P2_CMD_SET_PARAM_ACTUAL. A row looks at the requests of one code, so a function that can send
// two codes needs a row for each, or the second would go unchecked.
TEST_F(ReadMarks, P2)
{
    connect(2);
    // P2_Test_USB sends the two bytes "ab" and takes data back, yet counts as a test and not as a
    // read. P2_scan and P2_Start_16bit set something going in the instrument and stand on the same
    // side.
    run({
        READ(P2_CMD_GET_SW_VERSION, P2_Get_SW_Version(c, record<char>(), 1)),
        READ(P2_CMD_GET_OFFSET_ADC0, P2_Get_Offset_ADC0(c, record<uint16_t>(), 1)),
        READ(P2_CMD_GET_GAIN_ADC0, P2_Get_Gain_ADC0(c, record<int32_t>(), 1)),
        READ(P2_CMD_GET_LLDISCR, P2_Get_LLDiscr(c, record<uint16_t>(), 1)),
        READ(P2_CMD_GET_HIGH_VOLTAGE, P2_Get_High_Voltage(c, record<uint16_t>(), 1)),
        READ(P2_CMD_GET_PARAM, P2_Get_Param(c, record<P2_param_all>(), 1)),
        READ(P2_CMD_GET_ADC0, P2_Get_ADC0(c, record<uint16_t>(), 1)),
        READ(P2_CMD_GET_TEMPERATURE, P2_Get_Temperature(c, record<uint16_t>(), 1)),
        READ(P2_CMD_GET_3_VOLTAGE, P2_Get_3_Voltage(c, record<uint16_t>(), 1)),
        READ(P2_CMD_GET_LUT_CHSUM, P2_get_LUT_chsum(c, record<uint16_t>(), 1)),
        READ(P2_CMD_GET_OFFSET_CALIBRATION, P2_Get_Offset_Calibration(c, record<uint16_t>(), 1)),
        READ(P2_CMD_GET_GAIN_CALIBRATION, P2_Get_Gain_Calibration(c, record<uint16_t>(), 1)),
        NOT_READ(P2_CMD_TEST_USB, P2_Test_USB(c, "ab", 2, record<uint8_t>(), nullptr, 1)),
        NOT_READ(P2_CMD_SET_OFFSET_ADC0, P2_Set_Offset_ADC0(c, 1, 1)),
        NOT_READ(P2_CMD_SET_GAIN_ADC0, P2_Set_Gain_ADC0(c, 1, 1)),
        NOT_READ(P2_CMD_SET_LLDISCR, P2_Set_LLDiscr(c, sent<uint8_t>(), 1)),
        NOT_READ(P2_CMD_SET_HIGH_VOLTAGE, P2_Set_High_Voltage(c, 700, 1)),
        NOT_READ(P2_CMD_TEST_XRAM, P2_Test_XRAM(c, 1)),
        NOT_READ(P2_CMD_START_MEAS, P2_Start_Meas(c, 10, 1)),
        NOT_READ(P2_CMD_SET_PARAM, P2_Set_Param(c, sent<P2_param_all>(), 1)),
        NOT_READ(P2_CMD_SET_PARAM_ACTUAL, P2_Set_Param(c, sent<P2_param_all>(), 1)),
        NOT_READ(P2_CMD_STOP_MEAS, P2_Stop_Meas(c, 1)),
        NOT_READ(P2_CMD_SCAN, P2_scan(c, 1, 1)),
        NOT_READ(P2_CMD_START_16BIT, P2_Start_16bit(c, 1, 1)),
        NOT_READ(P2_CMD_SET_LINEARITY_CALIBRATION, P2_set_linearity_calibration(c, 1)),
    });
}

// The shared command set of the later generations.
TEST_F(ReadMarks, P3)
{
    // Here the type and the command set have the same number. That is not a rule: further down,
    // type 10 is used for P6, type 6 for P7 and type 8 for P9.
    connect(3);
    // The serial number, the time and the model revision are each covered in both directions.
    // Reading the external flash is a read like the getters, although it takes a position as well
    // as a buffer.
    run({
        READ(P3_CMD_GET_FW_VERSION, P3_get_fw_version(c, record<char>(), 1)),
        READ(P3_CMD_GET_SERIAL, P3_get_serial(c, record<char>(), 1)),
        READ(P3_CMD_GET_TIME, P3_get_time(c, record<P3_time>(), 1)),
        READ(P3_CMD_GET_MODEL_REV, P3_get_model_rev(c, record<uint32_t>(), 1)),
        READ(P3_CMD_READ_EXT_FLASH, P3_read_ext_flash(c, 2, record<uint8_t>(), 1)),
        NOT_READ(P3_CMD_SET_SERIAL, P3_set_serial(c, "C0000003", 1)),
        NOT_READ(P3_CMD_SET_TIME, P3_set_time(c, sent<P3_time>(), 1)),
        NOT_READ(P3_CMD_SET_MODEL_REV, P3_set_model_rev(c, 7, 1)),
    });
}

// The log commands come in pairs. Asking for the number of entries succeeds on an empty log, so it
// is a plain READ; asking for entry 0 of that log is refused, so it is READ_REFUSED. The refusal
// is still an answer, which is different from the silence that makes a read be asked again. If the
// simulator were given log entries, the refused rows would have to become plain ones.
TEST_F(ReadMarks, P4)
{
    connect(4);
    // Calls with two results take record<T>() for the first and record<T>(1) for the second, as in
    // P4_Get_Stab_Log_Num_Entries, where both are int. Lengths given next to a buffer match the
    // request: P4_Read_Nuc_Lib asks for 64 bytes from offset 0 and names a 64-byte buffer.
    run({
        READ(P4_CMD_GET_PARAMS, P4_Get_Params(c, record<P4_params>(), 1)),
        READ(P4_CMD_GET_STATUS, P4_Get_Status(c, record<P4_status>(), 1)),
        READ(P4_CMD_GET_STAB_LOG_NUM_ENTRIES, P4_Get_Stab_Log_Num_Entries(c, record<int>(), record<int>(1), 1)),
        READ_REFUSED(P4_CMD_GET_STAB_LOG_ENTRY, P4_Get_Stab_Log_Entry(c, 0, 0, 0, record<P4_stab_log_entry>(), 1)),
        READ(P4_CMD_GET_ASSAY_LOG_NUM_ENTRIES, P4_Get_Assay_Log_Num_Entries(c, record<int>(), record<int>(1), 1)),
        READ_REFUSED(P4_CMD_GET_ASSAY_LOG_ENTRY, P4_Get_Assay_Log_Entry(c, 0, 0, 0, record<P4_assay_log_entry>(), 1)),
        READ(P4_CMD_GET_SURVEY_LOG_NUM_ENTRIES, P4_Get_Survey_Log_Num_Entries(c, record<int>(), record<int>(1), 1)),
        READ_REFUSED(P4_CMD_GET_SURVEY_LOG_ENTRY, P4_Get_Survey_Log_Entry(c, 0, 0, record<P4_survey_log_entry>(), 1)),
        READ(P4_CMD_GET_SPECT_LOG_NUM_ENTRIES, P4_Get_Spect_Log_Num_Entries(c, 0, record<int>(), record<int>(1), 1)),
        READ_REFUSED(P4_CMD_GET_SPECT_LOG_ENTRY, P4_Get_Spect_Log_Entry(c, 0, 0, 0, record<P4_spect_log_entry>(), 1)),
        READ(P4_CMD_GET_LOG_LIST, P4_Get_Log_List(c, record<P4_log_list>(), 1)),
        READ(P4_CMD_GET_GPS_COORDS, P4_Get_GPS_Coords(c, record<P4_gps_position>(), 1)),
        READ(P4_CMD_GET_IDENT_LOG_NUM_ENTRIES, P4_Get_Ident_Log_Num_Entries(c, record<int>(), record<int>(1), 1)),
        READ_REFUSED(P4_CMD_GET_IDENT_LOG_ENTRY,
                     P4_Get_Ident_Log_Entry(c, 0, 0, 0, record<P4_ident_log_entry>(), nullptr, 1)),
        READ(P4_CMD_GET_SCREEN, P4_Get_Screen(c, record<uint8_t>(), 1)),
        READ(P4_CMD_READ_NUC_LIB, P4_Read_Nuc_Lib(c, 0, 64, record<uint8_t>(), 64, nullptr, 1)),
        READ(P4_CMD_GET_AIRSPECT_LOG_NUM_ENTRIES, P4_Get_AirSpect_Log_Num_Entries(c, record<int>(), record<int>(1), 1)),
        READ_REFUSED(P4_CMD_GET_AIRSPECT_LOG_ENTRY,
                     P4_Get_AirSpect_Log_Entry(c, 0, 0, record<P4_airspect_log_entry>(), 1)),
        READ(P4_CMD_MEMORY_USAGE, P4_Memory_Usage(c, record<int>(), record<uint8_t>(1), 64, 1)),
        NOT_READ(P4_CMD_SET_PARAMS, P4_Set_Params(c, sent<P4_params>(), 1)),
        NOT_READ(P4_CMD_SET_LOG_LIST, P4_Set_Log_List(c, sent<P4_log_list>(), 1)),
        NOT_READ(P4_CMD_SEND_EVENT, P4_Send_Event(c, 1, 1)),
        NOT_READ(P4_CMD_PMT_OFF, P4_PMT_Off(c, 1, 1)),
        NOT_READ(P4_CMD_CLEAR_NUC_LIB, P4_Clear_Nuc_Lib(c, 1)),
        NOT_READ(P4_CMD_WRITE_NUC_LIB, P4_Write_Nuc_Lib(c, 0, 16, sent<uint8_t>(), 1)),
        NOT_READ(P4_CMD_TEST_NUC_LIB, P4_Test_Nuc_Lib(c, 1)),
    });
}

// Unlike in P4, the measurement log entry is a plain READ here, because the simulator answers it.
// The note and file reads are the ones it refuses, there being no such note or file.
TEST_F(ReadMarks, P5)
{
    connect(5);
    // The row reading a.txt stands before the one that creates it, and it expects the file to be
    // missing. Keep that order, or use another name, when adding file rows. P5_Measure returns a
    // value through its buffer but is an action, so it is not a read.
    run({
        READ(P5_CMD_GET_PARAMS, P5_Get_Params(c, record<P5_params>(), 1)),
        READ(P5_CMD_GET_STATUS, P5_Get_Status(c, record<P5_status>(), 1)),
        READ(P5_CMD_GET_MEAS_LOG_ENTRY_LIST, P5_Get_Meas_Log_Entry_List(c, 0, record<P5_entry_table_rec>(), 1)),
        READ(P5_CMD_GET_MEAS_LOG_ENTRY, P5_Get_Meas_Log_Entry(c, 0, 0, record<P5_meas_log_entry>(), 1)),
        READ_REFUSED(P5_CMD_GET_NOTE_INFO, P5_Get_Note_Info(c, 0, record<uint32_t>(), 1)),
        READ_REFUSED(P5_CMD_GET_NOTE, P5_Get_Note(c, 0, record<uint8_t>(), 0, 64, nullptr, 1)),
        READ_REFUSED(P5_CMD_READ_FILE, P5_Read_File(c, "a.txt", record<uint8_t>(), 0, 64, nullptr, 1)),
        READ(P5_CMD_MEMORY_USAGE, P5_Memory_Usage(c, record<uint32_t>(), record<uint8_t>(1), 64, 1)),
        READ(P5_CMD_GET_STATE, P5_Get_State(c, record<uint32_t>(), 1)),
        READ(P5_CMD_GET_MODEL_REV, P5_get_model_rev(c, record<uint32_t>(), 1)),
        NOT_READ(P5_CMD_SET_PARAMS, P5_Set_Params(c, sent<P5_params>(), 1)),
        NOT_READ(P5_CMD_DELETE_ENTRY, P5_Delete_Entry(c, 0, 1, 1)),
        NOT_READ(P5_CMD_WRITE_FILE, P5_Write_File(c, "a.txt", P5_FILE_CREATE, "x", 1, 1)),
        NOT_READ(P5_CMD_MEASURE, P5_Measure(c, record<int32_t>(), 1)),
        NOT_READ(P5_CMD_SEND_EVENT, P5_Send_Event(c, 1, 1)),
        NOT_READ(P5_CMD_SET_STATE, P5_Set_State(c, 1, 1)),
        NOT_READ(P5_CMD_SET_MODEL_REV, P5_set_model_rev(c, 1, 1)),
    });
}

// P6_File_Info and P6_Read_File are both refused for a.txt, which does not exist at that point;
// the row that writes it with P6_FILE_CREATE comes later in the table.
TEST_F(ReadMarks, P6)
{
    // The argument is the instrument type, not the number of the command set: type 10 is the one
    // used for the P6 commands.
    connect(10);
    // P6_Memory_Usage takes its numbers and its text in two separate buffers, with 64 as the room
    // for the text. P6_Get_State is a read and P6_Set_State is not, so their codes have to be
    // marked one by one and not as a group.
    run({
        READ(P6_CMD_GET_PARAMS, P6_Get_Params(c, record<P6_params>(), 1)),
        READ(P6_CMD_GET_STATUS, P6_Get_Status(c, record<P6_status>(), 1)),
        READ(P6_CMD_GET_ENTRY_LIST, P6_Get_Meas_Log_Entry_List(c, 0, record<P6_entry_table_rec>(), 1)),
        READ(P6_CMD_MEMORY_USAGE, P6_Memory_Usage(c, record<uint32_t>(), record<char>(1), 64, 1)),
        READ_REFUSED(P6_CMD_FILE_INFO, P6_File_Info(c, "a.txt", record<uint32_t>(), 1)),
        READ_REFUSED(P6_CMD_READ_FILE, P6_Read_File(c, "a.txt", record<uint8_t>(), 0, 64, nullptr, 1)),
        READ(P6_CMD_GET_STATE, P6_Get_State(c, record<uint32_t>(), 1)),
        READ(P6_CMD_GET_SCREEN, P6_Get_Screen(c, record<uint8_t>(), 1)),
        NOT_READ(P6_CMD_SET_PARAMS, P6_Set_Params(c, sent<P6_params>(), 1)),
        NOT_READ(P6_CMD_WRITE_FILE, P6_Write_File(c, "a.txt", P6_FILE_CREATE, "x", 1, 1)),
        NOT_READ(P6_CMD_MEASURE, P6_Measure(c, record<int32_t>(), 1)),
        NOT_READ(P6_CMD_SEND_EVENT, P6_Send_Event(c, 1, 1)),
        NOT_READ(P6_CMD_SET_STATE, P6_Set_State(c, 1, 1)),
    });
}

// The general and the MCA parameters have separate codes for reading and for writing, so they take
// four rows. Only the measurement log entry is refused: entry 0 is asked for while the log has
// none, whereas the count of entries is answered.
TEST_F(ReadMarks, P7)
{
    // Type 6 is the one used for the P7 commands.
    connect(6);
    // P7_create_record is the kind of command this table guards: were it repeated because an
    // answer came late, the instrument could carry it out twice.
    run({
        READ(P7_CMD_GET_STATUS, P7_get_status(c, record<P7_status>(), 1)),
        READ(P7_CMD_GET_PARAMS, P7_get_params(c, record<P7_params>(), 1)),
        READ(P7_CMD_GET_MCA_PARAMS, P7_get_mca_params(c, record<P7_params_mca>(), 1)),
        READ(P7_CMD_GET_MEAS_LOG_NUM_ENTRIES, P7_get_meas_log_num_entries(c, record<int>(), record<int>(1), 1)),
        READ_REFUSED(P7_CMD_GET_MEAS_LOG_ENTRY, P7_get_meas_log_entry(c, 0, 0, record<P7_meas_entry>(), 1)),
        READ(P7_CMD_GET_WP, P7_get_wp(c, record<uint32_t>(), 1)),
        READ(P7_CMD_GET_SCREEN, P7_get_screen(c, record<P7_screen>(), 1)),
        NOT_READ(P7_CMD_SET_PARAMS, P7_set_params(c, sent<P7_params>(), 1)),
        NOT_READ(P7_CMD_SET_MCA_PARAMS, P7_set_mca_params(c, sent<P7_params_mca>(), 1)),
        NOT_READ(P7_CMD_SET_MEASURE_FLAGS, P7_set_measure_flags(c, 1, 1)),
        NOT_READ(P7_CMD_SET_WP, P7_set_wp(c, 1, 1)),
        NOT_READ(P7_CMD_CREATE_RECORD, P7_create_record(c, "rec", 1)),
    });
}

// The file commands (through the P10 records): a file's information, its opening for a
// read and the chunks a read asks for by offset are reads; the buffer information (it
// empties the write buffer), the chunk writes and the commit are not.
TEST_F(ReadMarks, P8FilesThroughP10)
{
    // Type 9 is used for these rows; the P8 file commands are reached both directly and through
    // the P10 functions built on them.
    connect(9);
    // P8_CMD_FILE_OP appears as a read and as not a read, so the code alone cannot decide; the
    // operation inside the request does. P10_stab_log_clear is run twice for that reason. The
    // first row leaves its chunk write unanswered. The second, with a skip of 1, lets the call's
    // first FILE_OP be answered and leaves the next one without an answer, which checks the later
    // step of the same call.
    run({
        READ(P8_CMD_READ_CHUNK, P10_stab_log_info(c, nullptr, record<uint32_t>(), nullptr, nullptr, 1)),
        NOT_READ(P8_CMD_FILE_OP, P8_data_buff_info(c, record<uint32_t>(), nullptr)),
        READ(P8_CMD_FILE_OP, P8_file_info(c, P10_FILE_STATUS, record<uint32_t>())),
        READ(P8_CMD_STATUS_INFO, P8_get_status_info(c, record<P8_status_info>(), 1)),
        READ(P8_CMD_FILE_OP, P10_read_status(c, record<P10_status>(), 1)),
        READ(P8_CMD_FILE_OP, P10_read_params(c, record<P10_params>(), 1)),
        NOT_READ(P8_CMD_WRITE_CHUNK, P10_stab_log_clear(c, 1)),
        NOT_READ_AFTER(P8_CMD_FILE_OP, 1, P10_stab_log_clear(c, 1)),
    });
}

// One P9 call sends more than one code: P9_read_status has a row for P9_CMD_BUFF_OP and another
// for P9_CMD_BUFF_READ, and P9_write_params likewise for BUFF_OP and BUFF_WRITE. P9_CMD_BUFF_OP is
// a read within the reading calls and not within the writing ones, so its mark has to follow the
// operation and not the code.
TEST_F(ReadMarks, P9)
{
    // Type 8 is the one used for the P9 commands.
    connect(8);
    // P9_write_params with BUFF_OP leaves the first such request unanswered, while P9_write_mem
    // with a skip of 1 answers the first and leaves the second. Together they cover the operations
    // at both places in a write.
    run({
        READ(P9_CMD_BUFF_READ, P9_read_status(c, record<P9_status>(), 1)),
        READ(P9_CMD_BUFF_READ, P9_read_params(c, record<P9_params>(), 1)),
        READ(P9_CMD_BUFF_READ, P9_read_mem(c, 0, 16, record<uint8_t>(), 1)),
        READ(P9_CMD_BUFF_OP, P9_read_status(c, record<P9_status>(), 1)),
        READ(P9_CMD_BUFF_OP, P9_read_mca_params(c, record<P9_mca_params>(), 1)),
        NOT_READ(P9_CMD_BUFF_OP, P9_write_params(c, sent<P9_params>(), 1)),
        NOT_READ(P9_CMD_BUFF_WRITE, P9_write_params(c, sent<P9_params>(), 1)),
        NOT_READ_AFTER(P9_CMD_BUFF_OP, 1, P9_write_mem(c, 0, 8, sent<uint8_t>(), 1)),
        NOT_READ(P9_CMD_TEST, P9_test(c, 1, 2, 3, 4, 5, 1)),
    });
}

// Two functions of this set go through the P8 file commands instead of a P13 code:
// P13_Get_SD_Raw_Sectors sends P8_CMD_FILE_OP and is a read, and P13_Set_Head_Params sends
// P8_CMD_WRITE_CHUNK and is not. Their rows therefore name the P8 codes; with a P13 code the row
// would wait for a request that the call does not send.
TEST_F(ReadMarks, P13)
{
    connect(13);
    // Where nullptr is passed, as in P13_Get_Head_Info, the function's optional argument is left
    // out, and the row is concerned with the request alone.
    run({
        READ(P13_CMD_GET_STATUS, P13_Get_Status(c, record<P13_status>(), 1)),
        READ(P13_CMD_GET_PARAMS, P13_Get_Params(c, record<P13_params>(), 1)),
        READ(P13_CMD_GET_HEAD_INFO, P13_Get_Head_Info(c, record<P13_head_info>(), nullptr, 1)),
        READ(P13_CMD_GET_GPS_SCANNER, P13_Get_Gps_Scanner(c, record<P13_gps_scanner_data>(), 1)),
        READ(P8_CMD_FILE_OP, P13_Get_SD_Raw_Sectors(c, record<uint32_t>())),
        NOT_READ(P13_CMD_SET_PARAMS, P13_Set_Params(c, sent<P13_params>(), 1)),
        NOT_READ(P13_CMD_DELETE_RECORD, P13_Delete_Record(c, sent<uint32_t>(), 1)),
        NOT_READ(P13_CMD_SET_HEAD_INFO, P13_Set_Head_Info(c, sent<P13_head_info>(), nullptr, 1)),
        NOT_READ(P8_CMD_WRITE_CHUNK, P13_Set_Head_Params(c, sent<P13_head_calib>(), 0)),
    });
}

// The flash and the coefficients show the whole range: reading them may be repeated, while
// erasing, writing and committing may not. The commit takes no data, but it still changes what the
// instrument holds, so it belongs with the writes.
TEST_F(ReadMarks, P16)
{
    connect(16);
    // The high voltage and the gain are passed as float values here, unlike the integer high
    // voltage of P1 and P2. P16_FPGA_flash_read and P16_FPGA_flash_write use the same range, 16
    // bytes from 0, with the read listed first.
    run({
        READ(P16_CMD_GET_STATUS, P16_get_status(c, record<P16_status>(), 1)),
        READ(P16_CMD_GET_PARAMS, P16_get_params(c, record<P16_params>(), 1)),
        READ(P16_CMD_GET_HV, P16_get_hv(c, record<float>(), 1)),
        READ(P16_CMD_GET_GAIN, P16_get_gain(c, record<float>(), 1)),
        READ(P16_CMD_FPGA_FLASH_INFO, P16_FPGA_flash_info(c, record<P16_flash_info>(), 1)),
        READ(P16_CMD_FPGA_FLASH_READ, P16_FPGA_flash_read(c, 0, 16, record<uint8_t>(), nullptr, 1)),
        READ(P16_CMD_COEFFS_READ, P16_coeffs_read(c, record<uint8_t>(), 1)),
        NOT_READ(P16_CMD_SET_PARAMS, P16_set_params(c, sent<P16_params>(), 1)),
        NOT_READ(P16_CMD_SET_HV, P16_set_hv(c, 700.f, 1)),
        NOT_READ(P16_CMD_SET_GAIN, P16_set_gain(c, 1.f, 1)),
        NOT_READ(P16_CMD_MEAS_START, P16_meas_start(c, 10, 1)),
        NOT_READ(P16_CMD_MEAS_STOP, P16_meas_stop(c, 1)),
        NOT_READ(P16_CMD_PULSE_ACQ_START, P16_pulse_acq_start(c, 1)),
        NOT_READ(P16_CMD_PULSE_ACQ_STOP, P16_pulse_acq_stop(c, 1)),
        NOT_READ(P16_CMD_FPGA_FLASH_ERASE, P16_FPGA_flash_erase(c, 1, 1)),
        NOT_READ(P16_CMD_FPGA_FLASH_WRITE, P16_FPGA_flash_write(c, 0, 16, sent<uint8_t>(), 1)),
        NOT_READ(P16_CMD_COEFFS_WRITE, P16_coeffs_write(c, sent<uint8_t>(), 1)),
        NOT_READ(P16_CMD_COEFFS_COMMIT, P16_coeffs_commit(c, 1)),
    });
}

// P17_loopback gets its 8 bytes back through a record buffer and yet is not a read, as with the
// USB test of P2. The spectrum and stabilisation log entries are plain reads: the simulator
// answers entry 0, so READ_REFUSED would be the wrong expectation.
TEST_F(ReadMarks, P17)
{
    connect(17);
    // P17_get_hv and P17_get_gain take an index before their buffer, and the matching setters take
    // the same index before the value; the rows use 0 for all four.
    run({
        READ(P17_CMD_GET_SPECT_ID, P17_get_spect_id(c, record<uint32_t>(), 1)),
        READ(P17_CMD_GET_SPECT, P17_get_spect(c, 0, record<P17_det_block>(), 1)),
        READ(P17_CMD_GET_PARAMS, P17_get_params(c, record<P17_params>(), 1)),
        READ(P17_CMD_GET_STATUS, P17_get_status(c, record<P17_status>(), 1)),
        READ(P17_CMD_GET_HV, P17_get_hv(c, 0, record<float>(), 1)),
        READ(P17_CMD_GET_GAIN, P17_get_gain(c, 0, record<float>(), 1)),
        READ(P17_CMD_GET_LOG_INFO, P17_get_log_info(c, record<P17_log_info>(), 1)),
        READ(P17_CMD_GET_SPECT_LOG_ENTRY, P17_get_spect_log_entry(c, 0, record<P17_log_spect_entry>(), nullptr, 1)),
        READ(P17_CMD_GET_STAB_LOG_ENTRY, P17_get_stab_log_entry(c, 0, 0, record<P17_log_stab_entry>(), 1)),
        NOT_READ(P17_CMD_SET_PARAMS, P17_set_params(c, sent<P17_params>(), 1)),
        NOT_READ(P17_CMD_SET_HV, P17_set_hv(c, 0, 700.f, 1)),
        NOT_READ(P17_CMD_SET_GAIN, P17_set_gain(c, 0, 1.f, 1)),
        NOT_READ(P17_CMD_BGSTAB_ENABLE, P17_bgstab_enable(c, 1, 1)),
        NOT_READ(P17_CMD_LOGGING_ENABLE, P17_logging_enable(c, 1, 1)),
        NOT_READ(P17_CMD_START_MEAS, P17_start_meas(c, 10, 1)),
        NOT_READ(P17_CMD_STOP_MEAS, P17_stop_meas(c, 1)),
        NOT_READ(P17_CMD_RESET_LOG, P17_reset_log(c, 0, 0, 1)),
        NOT_READ(P17_CMD_LOOPBACK, P17_loopback(c, 8, record<uint8_t>(), nullptr, 1)),
    });
}

// The codes are written as numbers from here on, and a number has a meaning only within its
// command set. 8301 is a status read here but sets the external control mode in P23, and 8302 is
// the heater status here but sets the voltage there. A mark kept by number alone would let a P23
// setting be repeated as if it were a read.
TEST_F(ReadMarks, P20)
{
    // Type 22 is connected with the simulated controller switched to P20, so that the instrument
    // answers this set's commands.
    connect(22, [](orvsim::Instrument &in) { controller(orvsim::Controller::P20, in); });
    // The status reads have consecutive codes, 8301 to 8304, and the manual mode commands 8411 to
    // 8414, but the error log breaks the pattern: 8415 reads it and 8416 resets it. Neighbouring
    // codes can thus fall on different sides.
    run({
        READ(8001, P20_get_fw_version(c, 1, record<char>(), 1)),
        READ(8007, P20_get_serial(c, 1, record<char>(), 1)),
        READ(8101, P20_read_ext_flash(c, 1, 0, record<uint8_t>(), 1)),
        READ(8415, P20_get_error_log(c, 1, record<P20_error_log>(), 1)),
        READ(8301, P20_hmi_get_status(c, 1, record<P20_hmi_status>(), 1)),
        READ(8302, P20_heater_get_status(c, 1, record<P20_heater_status>(), 1)),
        READ(8304, P20_evap_get_status(c, 1, record<P20_evap_status>(), 1)),
        READ(8303, P20_cond_get_status(c, record<P20_cond_status>(), 1)),
        NOT_READ(8104, P20_set_serial(c, 1, "C0000022", 1)),
        NOT_READ(8102, P20_write_ext_flash(c, 1, 0, sent<uint8_t>(), 16, 1)),
        NOT_READ(8021, P20_restart(c, 1, 1)),
        NOT_READ(8416, P20_reset_error_log(c, 1, 1)),
        NOT_READ(8202, P20_hmi_set_params(c, 1, sent<P20_hmi_params>(), 1)),
        NOT_READ(8411, P20_hmi_set_manual_mode(c, 1, sent<P20_hmi_mode_manual>(), 1)),
        NOT_READ(8412, P20_heater_set_manual_mode(c, 1, sent<P20_heater_mode_manual>(), 1)),
        NOT_READ(8413, P20_cond_set_manual_mode(c, sent<P20_cond_mode_manual>(), 1)),
        NOT_READ(8414, P20_evap_set_manual_mode(c, 1, sent<P20_evap_mode_manual>(), 1)),
    });
}

TEST_F(ReadMarks, P21)
{
    // The device's identification takes the bus for the motor controller's (22); the
    // climate controller's commands go over it all the same.
    connect(22, [](orvsim::Instrument &in) { controller(orvsim::Controller::P21, in); });
    // 8202 reads the general parameters here, while in P20 and P23 the same number sets
    // parameters. The setters of this set lie ten higher: 8202 is written by 8212 and 8206 by
    // 8216. Codes such as 8001, 8007, 8101, 8102 and 8104 mean the same as in P20.
    run({
        READ(8001, P21_get_fw_version(c, 1, record<char>(), 1)),
        READ(8007, P21_get_serial(c, 1, record<char>(), 1)),
        READ(8002, P21_get_time(c, 1, record<P21_time_t>(), 1)),
        READ(8101, P21_read_ext_flash(c, 1, 0, record<uint8_t>(), 1)),
        READ(8301, P21_ctrl_get_status(c, 1, record<P21_ctrl_status_t>(), 1)),
        READ(8305, P21_ctrl_get_status_cond(c, 1, record<P21_ctrl_status_cond_t>(), 1)),
        READ(8307, P21_hmi_ac_get_status(c, 1, record<P21_hmi_ac_status_t>(), 1)),
        READ(8202, P21_ctrl_get_params_general(c, 1, record<uint8_t>(), 1)),
        READ(8206, P21_ctrl_get_params_cond(c, 1, record<P21_ctrl_params_cond_t>(), 1)),
        READ(8209, P21_hmi_fvz_get_params(c, 1, record<P21_hmi_fvz_params_t>(), 1)),
        READ(8022, P21_get_log_info(c, 1, record<P21_log_info_t>(), 1)),
        READ(8023, P21_get_log_entry(c, 1, 0, record<P21_log_entry_t>(), 1)),
        NOT_READ(8104, P21_set_serial(c, 1, "C0000024", 1)),
        NOT_READ(8003, P21_set_time(c, 1, sent<P21_time_t>(), 1)),
        NOT_READ(8102, P21_write_ext_flash(c, 1, 0, sent<uint8_t>(), 16, 1)),
        NOT_READ(8212, P21_ctrl_set_params_general(c, 1, sent<uint8_t>(), 1)),
        NOT_READ(8216, P21_ctrl_set_params_cond(c, 1, sent<P21_ctrl_params_cond_t>(), 1)),
        NOT_READ(8413, P21_ctrl_set_override_mode(c, 1, sent<P21_ctrl_mode_override_t>(), 1)),
    });
}

// P23_get_status and P23_get_status_wait send the same code, 8200, and each has a row because they
// are separate functions that must both pass on the read mark. P23_direct_ctrl returns a response
// structure but carries a control request, so it is not repeated.
TEST_F(ReadMarks, P23)
{
    connect(22, [](orvsim::Instrument &in) { controller(orvsim::Controller::P23, in); });
    // The capture commands are split within one run of codes: 8320 and 8321 start and stop a
    // capture and are not reads, 8322 and 8323 ask for its state and its data and are. Setting the
    // parameters (8202) and writing them (8203) are separate commands, neither of which may be
    // repeated.
    run({
        READ(8200, P23_get_status(c, record<P23_status_t>(), 1)),
        READ(8200, P23_get_status_wait(c, 1, record<P23_status_t>(), 1)),
        READ(8201, P23_get_params(c, record<P23_params_t>(), 1)),
        READ(8322, P23_get_capture_state(c, record<uint32_t>(), 1)),
        READ(8323, P23_download_capture(c, 0, 16, record<uint8_t>(), nullptr, 1)),
        NOT_READ(8202, P23_set_params(c, sent<P23_params_t>(), 1)),
        NOT_READ(8203, P23_write_params(c, 1)),
        NOT_READ(8301, P23_set_ext_ctrl_mode(c, 1, 1)),
        NOT_READ(8302, P23_set_voltage(c, 1.f, 1)),
        NOT_READ(8307, P23_start_motor(c, 1)),
        NOT_READ(8308, P23_stop_motor(c, 1)),
        NOT_READ(8309, P23_reset_fault(c, 1)),
        NOT_READ(8311, P23_direct_ctrl(c, sent<P23_direct_ctrl_req_t>(), record<P23_direct_ctrl_rsp_t>(), 1)),
        NOT_READ(8320, P23_start_capture(c, 1, 1)),
        NOT_READ(8321, P23_stop_capture(c, 1)),
    });
}

} // namespace
