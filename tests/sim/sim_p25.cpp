// The P25 generation (VN-19BG; device type 20): ten commands on codes of their own.
#include "tests/sim/sim_handheld.h"

namespace orvsim {
namespace {

HandheldCodes p25Codes()
{
    HandheldCodes c;
    c.info = 8210;
    c.prepare = 8211;
    c.chunk = 8212;
    c.del = 8220;
    c.methods_get = c.methods_save = c.calib_download = 0;
    return c;
}

Generation p25({20}, [](CommandTable &t) {
    fillHandheld(t, {{8202, 1112, 0}, {8201, 0, 1112}, {8203, 0, 1132}, {8230, 0, 0}, {8221, 0, 224}, {8222, 0, 52}},
                 p25Codes());
});

} // namespace
} // namespace orvsim
