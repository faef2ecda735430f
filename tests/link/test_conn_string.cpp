// Connection strings: each form parsed and built, display names, masking, refusals.

#include "link/comm.h"
#include "link/log.h"
#include "link/pxx_comm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

comm_conn_params parsed(const std::string &s, int expect = 0)
{
    comm_conn_params p;
    EXPECT_EQ(comm_parse_conn_string(s.c_str(), &p), expect) << s;
    return p;
}

TEST(ConnString, EachFormParses)
{
    comm_conn_params p = parsed("USBU/ABC123/1209/0b20");
    EXPECT_STREQ(p.prefix, "USBU");
    EXPECT_STREQ(p.serial, "ABC123");
    EXPECT_EQ(p.vendor_id, 0x1209u);
    EXPECT_EQ(p.product_id, 0x0b20u);

    // The FTDI form opens the same device with or without its informative ids.
    comm_conn_params with_ids = parsed("USBF/FT12345/0403/6001");
    comm_conn_params without = parsed("USBF/FT12345");
    EXPECT_STREQ(with_ids.serial, "FT12345");
    EXPECT_STREQ(without.serial, "FT12345");
    EXPECT_EQ(with_ids.has_line_settings, 0);

    p = parsed("USBS/FT999/57600/7/2/2/1");
    EXPECT_STREQ(p.serial, "FT999");
    EXPECT_EQ(p.baud, 57600);
    EXPECT_EQ(p.data_bits, 7);
    EXPECT_EQ(p.stop_bits, 2);
    EXPECT_EQ(p.parity, 2);
    EXPECT_EQ(p.flow, 1);

    p = parsed("USRT/COM3/115200/8/1/0/0");
    EXPECT_STREQ(p.path, "/dev/ttyS2");
    EXPECT_EQ(p.baud, 115200);
    EXPECT_EQ(p.data_bits, 8);

    p = parsed("USRT/(/dev/pts/17)/9600/7/2/2/1");
    EXPECT_STREQ(p.path, "/dev/pts/17");
    EXPECT_EQ(p.baud, 9600);
    EXPECT_EQ(p.flow, 1);

    p = parsed("NETW/192.0.2.10/4444/1000");
    EXPECT_STREQ(p.address, "192.0.2.10");
    EXPECT_EQ(p.port, 4444);
    EXPECT_EQ(p.timeout_ms, 1000);

    p = parsed("BLTH/00:11:22:33:44:55/1/9305/60000/16769104/HZ8 field");
    EXPECT_STREQ(p.address, "00:11:22:33:44:55");
    EXPECT_EQ(p.channel, 1);
    EXPECT_STREQ(p.pin, "9305");
    EXPECT_EQ(p.timeout_ms, 60000);

    // Empty fields are skipped.
    p = parsed("NETW//127.0.0.1//4444/500");
    EXPECT_STREQ(p.address, "127.0.0.1");
    EXPECT_EQ(p.port, 4444);
}

TEST(ConnString, MalformedStringsAreRefused)
{
    struct {
        const char *s;
        int result;
    } cases[] = {
        {"", -1},
        {"/", -1},
        {"XXXX/1/2", -1},
        {"NETWORK/127.0.0.1/4444/1000", -1},
        {"USBU/ABC/0000/0b20", -1},            // a zero id
        {"USBU/ABC/1209/0", -1},
        {"USBU/ABC/12g9/0b20", -1},
        {"USBU/ABC/1209", -1},
        {"USBF", -1},
        {"USBS/FT1/115200/8/1/0", -2},          // a missing number
        {"USBS/FT1/fast/8/1/0/0", -2},
        {"USRT/(/dev/ttyUSB0/115200/8/1/0/0", -1},  // no closing parenthesis
        {"USRT/()/115200/8/1/0/0", -1},
        {"USRT/(/dev/ttyUSB0)/115200/8/1/0", -1},
        {"USRT/(/dev/ttyUSB0)/115200/9/1/0/0", -1},  // data bits 5 to 8
        {"USRT/COM0/115200/8/1/0/0", -1},
        {"USRT/COM70000/115200/8/1/0/0", -1},
        {"USRT/COMx/115200/8/1/0/0", -1},
        {"USRT/ttyS0/115200/8/1/0/0", -1},
        {"USRT/COM1/0/8/1/0/0", -1},
        {"NETW", -3},
        {"NETW/127.0.0.1/4444", -2},
        {"NETW/127.0.0.1/0/1000", -2},
        {"NETW/127.0.0.1/65536/1000", -2},
        {"NETW/127.0.0.1/44x4/1000", -2},
        {"NETW/127.0.0.1/4444/-5", -2},
        {"BLTH/00:11/1/9305", -1},
        {"BLTH/00:11/x/9305/60000/1/n", -1},
    };
    for (const auto &c : cases) {
        comm_conn_params p;
        EXPECT_EQ(comm_parse_conn_string(c.s, &p), c.result) << c.s;
    }
    comm_conn_params p;
    EXPECT_EQ(comm_parse_conn_string(nullptr, &p), -1);
}

TEST(ConnString, OverLongStringsAndFieldsAreRefused)
{
    // 47 characters of address: refused by the builder and by the parser.
    std::string addr47(47, '1');
    char buf[COMM_CONN_STRING_SIZE];
    EXPECT_EQ(comm_make_conn_string_net(buf, addr47.c_str(), 4444, 1000), -1);
    EXPECT_EQ(comm_parse_conn_string(("NETW/" + addr47 + "/4444/1000").c_str(), nullptr), -1);
    comm_conn_params p;
    EXPECT_EQ(comm_parse_conn_string(("NETW/" + addr47 + "/4444/1000").c_str(), &p), -3);
    EXPECT_EQ(comm_parse_conn_string(("NETW/" + std::string(46, '1') + "/4444/1000").c_str(), &p), 0);

    EXPECT_EQ(comm_parse_conn_string(("USBF/" + std::string(65, 'S')).c_str(), &p), -1);
    EXPECT_EQ(comm_parse_conn_string(("USBF/" + std::string(64, 'S')).c_str(), &p), 0);
    EXPECT_EQ(comm_parse_conn_string(("USRT/(" + std::string(64, 'd') + ")/9600/8/1/0/0").c_str(), &p), -1);
    EXPECT_EQ(comm_parse_conn_string(("USRT/(" + std::string(63, 'd') + ")/9600/8/1/0/0").c_str(), &p), 0);

    // A whole string of 128 characters or more is refused rather than cut.
    std::string longer = "USRT/(/dev/ttyUSB0)/115200/8/1/0/0/" + std::string(100, 'x');
    ASSERT_GE(longer.size(), size_t(COMM_CONN_STRING_SIZE));
    EXPECT_EQ(comm_parse_conn_string(longer.c_str(), &p), -1);
    std::string ok127 = "USBF/ABC/" + std::string(118, '1');
    ASSERT_EQ(ok127.size(), 127u);
    EXPECT_EQ(comm_parse_conn_string(ok127.c_str(), &p), 0);
    EXPECT_EQ(comm_parse_conn_string((ok127 + "1").c_str(), &p), -1);
}

TEST(ConnString, BuildersWriteEachForm)
{
    char buf[COMM_CONN_STRING_SIZE];
    ASSERT_EQ(comm_make_conn_string_usb(buf, "USBU", "SN1", 0x1209, 0xb20), 0);
    EXPECT_STREQ(buf, "USBU/SN1/1209/0b20");
    ASSERT_EQ(comm_make_conn_string_usb(buf, "USBF", "FT1", 0x403, 0x6001), 0);
    EXPECT_STREQ(buf, "USBF/FT1/0403/6001");
    EXPECT_EQ(comm_make_conn_string_usb(buf, "USBS", "FT1", 1, 1), -1);
    EXPECT_EQ(comm_make_conn_string_usb(buf, "USB", "FT1", 1, 1), -1);

    ASSERT_EQ(comm_make_conn_string_ftdi_serial(buf, "FT1", 57600, 7, 2, 2, 1), 0);
    EXPECT_STREQ(buf, "USBS/FT1/57600/7/2/2/1");
    EXPECT_EQ(comm_make_conn_string_ftdi_serial(buf, std::string(130, 'x').c_str(), 1, 8, 1, 0, 0), -1);

    ASSERT_EQ(comm_make_conn_string_serial(buf, 4, 115200, 8, 1, 0, 0), 0);
    EXPECT_STREQ(buf, "USRT/COM4/115200/8/1/0/0");
    ASSERT_EQ(comm_make_conn_string_serial(buf, 65536 + 2, 9600, 8, 1, 0, 0), 0);
    EXPECT_STREQ(buf, "USRT/COM2/9600/8/1/0/0") << "the port is a 16-bit number";

    ASSERT_EQ(comm_make_conn_string_serial_path(buf, "/dev/ttyUSB0", 9600, 7, 2, 2, 1), 0);
    EXPECT_STREQ(buf, "USRT/(/dev/ttyUSB0)/9600/7/2/2/1");
    EXPECT_EQ(comm_make_conn_string_serial_path(buf, std::string(64, 'p').c_str(), 9600, 8, 1, 0, 0), -1);
    EXPECT_EQ(comm_make_conn_string_serial_path(buf, "/dev/odd)name", 9600, 8, 1, 0, 0), -1);

    ASSERT_EQ(comm_make_conn_string_net(buf, "10.1.2.3", 4444, 1500), 0);
    EXPECT_STREQ(buf, "NETW/10.1.2.3/4444/1500");

    ASSERT_EQ(comm_make_conn_string_bt(buf, "00:11:22:33:44:55", "", 16769104, 1, "930512", 60000), 0);
    EXPECT_STREQ(buf, "BLTH/00:11:22:33:44:55/1/9305/60000/16769104/Unknown");
    EXPECT_EQ(comm_make_conn_string_bt(buf, "00:11", nullptr, 1, 1, "1", 1), -1);

    ASSERT_EQ(comm_set_conn_string_bt(buf, 3, "1234", 5000), 0);
    EXPECT_STREQ(buf, "BLTH/00:11:22:33:44:55/3/1234/5000/16769104/Unknown");
    char net[COMM_CONN_STRING_SIZE] = "NETW/1.2.3.4/1/1";
    EXPECT_EQ(comm_set_conn_string_bt(net, 3, "1234", 5000), -1);

    // Every built string parses back to what was built.
    const char *built[] = {"USBU/SN1/1209/0b20", "USBS/FT1/57600/7/2/2/1", "USRT/COM4/115200/8/1/0/0",
                           "USRT/(/dev/ttyUSB0)/9600/7/2/2/1", "NETW/10.1.2.3/4444/1500",
                           "BLTH/00:11:22:33:44:55/3/1234/5000/16769104/Unknown"};
    for (const char *s : built) {
        comm_conn_params p;
        EXPECT_EQ(comm_parse_conn_string(s, &p), 0) << s;
    }
}

TEST(ConnString, LibraryDefaults)
{
    char buf[COMM_CONN_STRING_SIZE];
    ASSERT_EQ(PXX_make_serial_conn_string(buf, 1), 0);
    EXPECT_STREQ(buf, "USRT/COM1/115200/8/1/0/0");
    ASSERT_EQ(PXX_make_serial_path_conn_string(buf, "/dev/ttyACM0"), 0);
    EXPECT_STREQ(buf, "USRT/(/dev/ttyACM0)/115200/8/1/0/0");
    ASSERT_EQ(PXX_make_net_conn_string(buf, "127.0.0.1", 4444), 0);
    EXPECT_STREQ(buf, "NETW/127.0.0.1/4444/1000");
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(PXX_make_net_conn_string(buf, std::string(47, '1').c_str(), 4444), -1);
    ASSERT_EQ(PXX_make_bt_conn_string(buf, "00:11:22:33:44:55", "Field unit"), 0);
    EXPECT_STREQ(buf, "BLTH/00:11:22:33:44:55/1/9305/60000/16769104/Field unit");
    PXX_set_default_bt_pin("4711");
    ASSERT_EQ(PXX_make_bt_conn_string(buf, "00:11", "n"), 0);
    EXPECT_STREQ(buf, "BLTH/00:11/1/4711/60000/16769104/n");
    PXX_set_default_bt_pin("9305");
    ASSERT_EQ(PXX_make_usb_conn_string(buf, "USBF", "FT1"), 0);
    EXPECT_STREQ(buf, "USBF/FT1/1209/0001");
    EXPECT_EQ(PXX_make_usb_conn_string(buf, "USBS", "FT1"), -1);
}

TEST(ConnString, DisplayName)
{
    struct {
        const char *s;
        const char *name;
    } cases[] = {
        {"NETW/10.1.2.3/4444/1000", "10.1.2.3"},
        {"USRT/(/dev/pts/4)/115200/8/1/0/0", "/dev/pts/4"},
        {"USRT/COM7/115200/8/1/0/0", "COM7"},
        {"USBF/FT1234", "FT1234"},
        {"BLTH/00:11:22:33:44:55/1/9305/60000/16769104/Field unit", "Field unit"},
        {"BLTH/00:11:22:33:44:55/1/9305/60000/16769104/Unknown", "00:11:22:33:44:55"},
        {"no slash", ""},
    };
    for (const auto &c : cases) {
        char out[COMM_CONN_STRING_SIZE];
        comm_get_devid_string(c.s, out);
        EXPECT_STREQ(out, c.name) << c.s;
    }
    // A name that would not fit the output is not cut.
    std::string big = "NETW/" + std::string(200, 'a') + "/1/1";
    char out[COMM_CONN_STRING_SIZE];
    comm_get_devid_string(big.c_str(), out);
    EXPECT_STREQ(out, "");
}

TEST(ConnString, PinIsMaskedForLogs)
{
    char out[COMM_CONN_STRING_SIZE * 2];
    EXPECT_STREQ(comm_mask_conn_string("BLTH/00:11:22:33:44:55/1/9305/60000/16769104/Unit", out, sizeof out),
                 "BLTH/00:11:22:33:44:55/1/****/60000/16769104/Unit");
    EXPECT_STREQ(comm_mask_conn_string("BLTH//00:11/1//4711/x", out, sizeof out), "BLTH//00:11/1//****/x");
    EXPECT_STREQ(comm_mask_conn_string("NETW/1.2.3.4/4444/1000", out, sizeof out), "NETW/1.2.3.4/4444/1000");
}

std::vector<std::string> g_lines;
int capture(const char *, int, const char *text)
{
    g_lines.push_back(text);
    return 1;
}

TEST(ConnString, RefusedBluetoothStringLogsNoPin)
{
    log_reset_for_tests();
    log_redirect(capture);
    ASSERT_EQ(comm_init(), 0);
    int id = 0;
    // Malformed (no time-out field) and valid-but-unavailable: neither logs the PIN.
    EXPECT_EQ(comm_connect(&id, "BLTH/00:11:22:33:44:55/1/8642", nullptr, 4096, 200, nullptr), -1);
    EXPECT_EQ(comm_connect(&id, "BLTH/00:11:22:33:44:55/1/8642/60000/1/n", nullptr, 4096, 200, nullptr), -1);
    comm_shut();
    log_reset_for_tests();
    bool unknown_logged = false;
    for (const std::string &l : g_lines) {
        EXPECT_EQ(l.find("8642"), std::string::npos) << l;
        if (l.find("Comm unknown device: BLTH/00:11:22:33:44:55/1/****") != std::string::npos) unknown_logged = true;
    }
    EXPECT_TRUE(unknown_logged);
}

} // namespace
