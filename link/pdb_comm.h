#ifndef ORVANE_LINK_PDB_COMM_H
#define ORVANE_LINK_PDB_COMM_H

#include "link/pxx_comm.h"

// Identification by probing: the dispatcher that PXX_connect is given, and each
// generation's probe and test. Command sets elsewhere include this header rather than
// define these again.
//
// A probe sends without waiting and returns the send result (0, or -1 when the write
// failed). A test runs on the connection thread for every frame until one identifies
// the instrument: it writes its device type (and, for most generations, the
// connection's try count) whatever the frame holds, and returns 1 when the frame is
// its instrument's, else 0. The frame must be a complete frame from the parser.

// Device types.
#define PDB_TYPE_NONE 0
#define PDB_TYPE_P1 1
#define PDB_TYPE_P2 2
#define PDB_TYPE_P3 3
#define PDB_TYPE_P4 4
#define PDB_TYPE_P5 5
#define PDB_TYPE_P7 6
#define PDB_TYPE_P9 8
#define PDB_TYPE_P10 9
#define PDB_TYPE_P6 10
#define PDB_TYPE_P11 11
#define PDB_TYPE_P12 12
#define PDB_TYPE_P13 13
#define PDB_TYPE_P14 14
#define PDB_TYPE_P15 15
#define PDB_TYPE_P16 16
#define PDB_TYPE_P17 17
#define PDB_TYPE_P18 18
#define PDB_TYPE_P25 20
#define PDB_TYPE_P24 21
#define PDB_TYPE_P23 22  // also what the P20 rule gives
#define PDB_TYPE_P22 23
#define PDB_TYPE_P21 24
#define PDB_TYPE_P19 72  // the RS-485 bus adaptor "ORV-485C"

#define PDB_CMD_SERIAL 8007       // serial-number request; reply 9007, 8 characters
#define PDB_CMD_P1_HV 1109        // reply 2109
#define PDB_CMD_P2_VERSION 1001   // reply 2001

int PDB_probe(int conn, int attempt);

// The harmless reads of a device type's generation that put a line back in step
// (link/pxx_answers.h), its identification read first: code and bus address (0: the
// header carries the time-out). None has a reply code the generation also sends as
// an event (the VN-14's pulse frames 9001, the air-frame module's 9001 and 9002), so
// no event can pass for its answer; where a type's nodes differ (the P20 bus nodes
// and the motor controller), the frame layer leaves out a read whose reply code the
// bound protocol hooks. Into `reads` (at most `most`); their count.
struct PDB_read {
    int code;
    int address;
};
int PDB_in_step_reads(int device_type, PDB_read *reads, int most);
int PDB_test_probe(int conn, const PXX_frame *frame, int *device_type, int attempt);

int P1_probe(int conn);
int P2_probe(int conn);
int P3_probe(int conn);
int P4_probe(int conn);
int P5_probe(int conn);
int P6_probe(int conn);
int P7_probe(int conn);
int P9_probe(int conn);
int P10_probe(int conn);
int P11_probe(int conn);
int P12_probe(int conn);
int P13_probe(int conn);
int P14_probe(int conn);
int P15_probe(int conn);
int P16_probe(int conn);
int P17_probe(int conn);
int P19_probe(int conn);
int P20_probe(int conn);
int P21_probe(int conn);
int P22_probe(int conn);
int P23_probe(int conn);
int P24_probe(int conn);
int P25_probe(int conn);

int P1_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P2_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P3_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P4_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P5_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P6_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P7_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P9_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P10_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P11_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P12_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P13_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P14_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P15_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P16_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P17_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P18_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P19_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P20_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P21_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P22_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P23_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P24_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);
int P25_test_probe(int conn, const PXX_frame *frame, int *type, int attempt = 0);

#endif
