// The P22 generation (VN-8 Mk2 family; device type 23): P12's commands with the
// 2146-byte parameter and the 1154-byte method records, without 8423 and 8211.
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8.h"
#include "tests/sim/sim_nuclib.h"

namespace orvsim {
namespace {

std::vector<HandheldCommand> p22Commands()
{
    std::vector<HandheldCommand> t;
    for (HandheldCommand c : p12Commands()) {
        if (c.code == 8423 || c.code == 8211) continue;
        if (c.code == 8201) c.reply = 2146;
        if (c.code == 8202) c.request = 2146;
        if (c.code == 8349) c.request = 1154;
        t.push_back(c);
    }
    return t;
}

Generation p22({23}, [](CommandTable &t) {
    fillHandheld(t, p22Commands(), HandheldCodes());
    addHz8Run(t);
    serveUserLibraries(t, 8481, HandheldCodes().del);
});

} // namespace
} // namespace orvsim
