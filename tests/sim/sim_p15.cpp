// The P15 and P24 generations (VN-16, device type 15; VN-17, device type 21): one
// command set, running as the HZ-8 does (sim_vn16.h).
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_hz8.h"
#include "tests/sim/sim_nuclib.h"

namespace orvsim {
namespace {

const std::vector<HandheldCommand> &p15Commands()
{
    static const std::vector<HandheldCommand> t = {
        {8202, 522, 0},    {8201, 0, 522},   {8203, 0, 200},  {8400, 0, 0},    {8306, 0, 0},  {8307, 4, 0},
        {8308, 0, 0},      {8304, 0, 0},     {8305, 0, 0},    {8325, 4, 0},    {8326, 0, 0},  {8314, 0, 0},
        {8309, 4, 0},      {8310, 0, 0},     {8313, 0, 0},    {8031, 4, 0},    {8011, 8, 0},  {8001, 0, 383},
        {8311, 4, 0},      {8210, 0, 0},     {8215, 4, 0},    {8330, 0, 4},    {8331, 0, 0},  {8332, 4, 0},
        {8333, 0, 0},      {8420, 8, 0},     {8016, 8, 0},    {8015, 0, 8},    {8431, 0, 0},  {8425, 255, 1653},
        {8426, 255, 1837}, {8424, 0, 2117},  {8423, 0, 2117}, {8427, 257, 0},  {8428, 4, 0},  {8432, 255, 0},
        {8429, 255, 0},    {8435, 140, 0},   {8436, 232, 0},  {8437, 52, 0},   {8438, 66, 0}, {8334, 4, 4},
        {8320, 284, 0},    {8321, 4, 10},    {8319, 0, 112},  {8220, 0, 0},    {8221, 0, 0},  {8345, 0, 324},
        {8349, 1598, 0},   {8350, 22, 0},    {8352, 4270, 0}, {8450, 0, 0},    {8455, 0, 0},  {8456, 0, 0},
        {8360, 4, 0},      {8361, 0, 0},     {8460, 4, 0},    {8470, 0, 0},    {8370, 4, 0},  {8510, 255, 0},
        {8481, 14444, 0},  {8480, 4, 14444}, {8520, 0, 0},    {8530, 4, 6124}, {8531, 0, 8},  {8540, 4, 0},
        {8560, 12004, 0},  {8570, 66, 0},    {8211, 4, 0},
    };
    return t;
}

HandheldCodes p15Codes()
{
    HandheldCodes c;
    c.local_background = LocalBackground::ByName; // the local background at 65000 under the method's name
    return c;
}

Generation p15({15, 21}, [](CommandTable &t) {
    fillHandheld(t, p15Commands(), p15Codes());
    addHz8Run(t); // with the VN-16's own records (sim_vn16.h)
    serveUserLibraries(t, 8481, HandheldCodes().del);
});

} // namespace
} // namespace orvsim
