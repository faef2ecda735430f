#ifndef ORVANE_INSTRUMENTS_COMMON_PARAMS_P2_PARAMS_VIEW_H
#define ORVANE_INSTRUMENTS_COMMON_PARAMS_P2_PARAMS_VIEW_H

// The spectrometer board's parameter record (P2_param_all, of the BW-3x slave
// board and the VN-12) as the tabs and parameter pages read it: two blocks of
// one layout, "defaults" at byte 0 and "actual" at byte 64, each beginning
// with an 18-byte text whose characters 13 to 16 hold the maker's serial code
// (four hexadecimal digits); the board works with the actual block's values.

#include "device/p2_comm.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class P2Protocol;

namespace params {

enum Block { Defaults = 0, Actual = 1 };
constexpr int kBlocks = 2;
constexpr uint16_t kLinearLut = 0x6001;  // the checksum of the linear look-up table
constexpr int kCodeAt = 13;              // first character of the maker's code
constexpr int kCodeLength = 4;

// "defaults" or "actual": the block's section label and key on the pages.
QString blockName(int block);
// Where the block starts in the record: 0 or 64.
int blockOffset(int block);
const P2_param_block &block(const P2_param_all &p, int b);
P2_param_block &block(P2_param_all &p, int b);

// The block's text: its bytes up to the first zero byte, at most all 18.
QByteArray blockText(const P2_param_block &b);
// Characters 13 to 16 of the text (fewer, or none, for a shorter text).
QString makerCode(const P2_param_block &b);
// Whether the defaults text reaches character 16, so that a code can be written.
bool canHoldMakerCode(const P2_param_all &p);
// Puts `code` (four hexadecimal digits) at characters 13 to 16 of the defaults
// text and makes that the text of both blocks, zero-terminated. False, nothing
// changed, when the text is too short or the code is not four hex digits.
bool setMakerCode(P2_param_all &p, const QString &code);

// The look-up-table checksum of the actual block (record byte 102).
uint16_t lutChecksum(const P2_param_all &p);
// "0x" and the checksum in lower-case hexadecimal, " [Linear]" for the linear table.
QString lutChecksumText(uint16_t checksum);
// The actual block's FWHM at Cs-137 in percent (record byte 96, hundredths).
float fwhmPercent(const P2_param_all &p);
// The FWHM a peak search offers: the board's, or 8 % when its parameters cannot be read.
float searchFwhm(const P2Protocol *p2);

} // namespace params

#endif
