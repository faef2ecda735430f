#include "link/pdb_comm.h"

#include <algorithm>
#include <cstring>

namespace {

int send_probe(int conn, int code, int address, int timeout_ms)
{
    return PXX_send_cmd(conn, code, address, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                        timeout_ms, 0);
}

int serial_probe(int conn) { return send_probe(conn, PDB_CMD_SERIAL, 0, 100); }
int serial_probe_twice(int conn) { return serial_probe(conn) + serial_probe(conn); }

bool is_serial_reply(const PXX_frame *f) { return f && f->code == PDB_CMD_SERIAL + PXX_REPLY_OFFSET; }

bool serial_begins(const PXX_frame *f, char first)
{
    return is_serial_reply(f) && PXX_frame_payload_len(f) >= 1 && PXX_frame_payload(f)[0] == uint8_t(first);
}

bool serial_is_bus_adaptor(const PXX_frame *f)
{
    return is_serial_reply(f) && PXX_frame_payload_len(f) >= 8 &&
           std::memcmp(PXX_frame_payload(f), "ORV-485C", 8) == 0;
}

// The rule of most generations: its type and 3 tries whatever the frame, then the
// serial's first character.
int letter_rule(int conn, const PXX_frame *f, int *type, int my_type, char letter, int tries)
{
    if (!type) return 0;
    *type = my_type;
    if (tries > 0) PXX_set_cmd_num_try(conn, tries);
    return serial_begins(f, letter) ? 1 : 0;
}

} // namespace

int PDB_in_step_reads(int device_type, PDB_read *reads, int most)
{
    // Each answers at once and changes nothing: the serial number, the version, a
    // supply, model word or the clock.
    static const PDB_read p1[] = {{PDB_CMD_P1_HV, 0}, {1001, 0}, {1115, 0}};
    static const PDB_read p2[] = {{PDB_CMD_P2_VERSION, 0}, {1010, 0}, {1017, 0}};
    static const PDB_read bus[] = {{PDB_CMD_SERIAL, 1}, {8001, 1}};
    static const PDB_read common[] = {{PDB_CMD_SERIAL, 0}, {8001, 0}, {8008, 0}, {8002, 0}};
    // Generations whose events have the replies' codes of 8001 or 8002: the VN-14
    // (pulse frames 9001) keeps the clock and its high-voltage read, the air-frame
    // module (9001 and 9002) has no other read.
    static const PDB_read vn14[] = {{PDB_CMD_SERIAL, 0}, {8008, 0}, {8002, 0}, {8013, 0}};
    static const PDB_read airframe[] = {{PDB_CMD_SERIAL, 0}, {8008, 0}};
    // The bus nodes of P20 and the motor controller share the type: the node's
    // version read 8001 (whose reply code is the motor's status event, hooked by
    // its protocol and so never taken), then the motor's status read.
    static const PDB_read motor[] = {{PDB_CMD_SERIAL, 1}, {8001, 1}, {8200, 0}};
    const PDB_read *from = common;
    int n = 4;
    switch (device_type) {
    case PDB_TYPE_P16:
        from = vn14;
        n = 4;
        break;
    case PDB_TYPE_P18:
        from = airframe;
        n = 2;
        break;
    case PDB_TYPE_P23:
        from = motor;
        n = 3;
        break;
    case PDB_TYPE_P1:
        from = p1;
        n = 3;
        break;
    case PDB_TYPE_P2:
        from = p2;
        n = 3;
        break;
    case PDB_TYPE_P21:
        from = bus;
        n = 2;
        break;
    default: break;
    }
    if (!reads || most <= 0) return 0;
    n = std::min(n, most);
    std::copy(from, from + n, reads);
    return n;
}

int P1_probe(int conn) { return send_probe(conn, PDB_CMD_P1_HV, 0, 1000); }
int P2_probe(int conn) { return send_probe(conn, PDB_CMD_P2_VERSION, 0, 1000); }
int P3_probe(int conn) { return serial_probe(conn); }
int P4_probe(int conn) { return serial_probe(conn); }
int P5_probe(int conn) { return serial_probe(conn); }
int P6_probe(int conn) { return serial_probe(conn); }
int P7_probe(int conn) { return serial_probe_twice(conn); }
int P9_probe(int conn) { return serial_probe_twice(conn); }
int P10_probe(int conn) { return serial_probe_twice(conn); }
int P11_probe(int conn) { return serial_probe(conn); }
int P12_probe(int conn) { return serial_probe(conn); }
int P13_probe(int conn) { return serial_probe(conn); }
int P14_probe(int conn) { return serial_probe(conn); }
int P15_probe(int conn) { return serial_probe(conn); }
int P16_probe(int conn) { return serial_probe(conn); }
int P17_probe(int conn) { return serial_probe(conn); }
int P19_probe(int conn) { return serial_probe_twice(conn); }
int P20_probe(int conn) { return send_probe(conn, PDB_CMD_SERIAL, 1, 200); }
int P21_probe(int conn) { return send_probe(conn, PDB_CMD_SERIAL, 1, 500); }
int P22_probe(int conn) { return serial_probe(conn); }
int P23_probe(int conn) { return serial_probe(conn); }
int P24_probe(int conn) { return serial_probe(conn); }
int P25_probe(int conn) { return serial_probe(conn); }

int P1_test_probe(int conn, const PXX_frame *f, int *type, int)
{
    if (!type) return 0;
    *type = PDB_TYPE_P1;
    return f && f->code == PDB_CMD_P1_HV + PXX_REPLY_OFFSET ? 1 : 0;
}

int P2_test_probe(int conn, const PXX_frame *f, int *type, int)
{
    if (!type) return 0;
    *type = PDB_TYPE_P2;
    return f && f->code == PDB_CMD_P2_VERSION + PXX_REPLY_OFFSET ? 1 : 0;
}

int P3_test_probe(int conn, const PXX_frame *f, int *type, int)
{
    if (!type) return 0;
    *type = PDB_TYPE_P3;
    return is_serial_reply(f) ? 1 : 0;
}

int P4_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P4, '2', 0); }
int P5_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P5, '5', 0); }
int P6_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P6, 'A', 3); }
int P7_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P7, '6', 0); }
int P9_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P9, '7', 0); }

int P10_test_probe(int conn, const PXX_frame *f, int *type, int)
{
    if (!type) return 0;
    *type = PDB_TYPE_P10;
    if (!serial_begins(f, '8')) return 0;
    PXX_set_cmd_num_try(conn, 6);
    return 1;
}

int P11_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P11, 'B', 3); }
int P12_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P12, 'C', 3); }
int P13_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P13, 'D', 3); }
int P14_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P14, 'E', 3); }
int P15_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P15, 'F', 3); }
int P16_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P16, 'M', 3); }
int P17_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P17, 'H', 3); }
int P18_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P18, 'I', 3); }

int P19_test_probe(int conn, const PXX_frame *f, int *type, int)
{
    if (!type) return 0;
    *type = PDB_TYPE_P19;
    return serial_is_bus_adaptor(f) ? 1 : 0;
}

int P20_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P23, 'K', 0); }
int P21_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P21, 'K', 1); }
int P22_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P22, 'L', 3); }
int P23_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P23, 'K', 0); }
int P24_test_probe(int c, const PXX_frame *f, int *t, int) { return letter_rule(c, f, t, PDB_TYPE_P24, 'J', 3); }

int P25_test_probe(int conn, const PXX_frame *f, int *type, int)
{
    if (!type) return 0;
    *type = PDB_TYPE_P25;
    PXX_set_cmd_num_try(conn, 3);
    return serial_begins(f, 'G') && !serial_is_bus_adaptor(f) ? 1 : 0;
}

int PDB_probe(int conn, int attempt)
{
    switch (((attempt % 6) + 6) % 6) {
    case 0: return P20_probe(conn);
    case 1: return P3_probe(conn);
    case 2: return P1_probe(conn);
    case 3: return P2_probe(conn);
    default: return 0;
    }
}

int PDB_test_probe(int conn, const PXX_frame *frame, int *device_type, int attempt)
{
    static const PXX_test_probe_fn chain[] = {
        P25_test_probe, P24_test_probe, P22_test_probe, P23_test_probe, P21_test_probe,
        P20_test_probe, P19_test_probe, P18_test_probe, P17_test_probe, P16_test_probe,
        P15_test_probe, P14_test_probe, P13_test_probe, P12_test_probe, P11_test_probe,
        P10_test_probe, P9_test_probe,  P7_test_probe,  P6_test_probe,  P5_test_probe,
        P4_test_probe,  P3_test_probe,  P2_test_probe,  P1_test_probe,
    };
    if (!device_type) return 0;
    for (PXX_test_probe_fn test : chain)
        if (test(conn, frame, device_type, attempt)) return 1;
    *device_type = PDB_TYPE_NONE;
    return 0;
}
