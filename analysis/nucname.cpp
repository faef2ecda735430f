// Names and category texts of nuclide codes.

#include "analysis/nucname.h"

#include <cstdio>

namespace {

// Turns a packed nuclide code into display text: a name joined from element text, mass number and
// suffixes, and a short category text taken from three bits. Both writers work from constant
// tables alone and cut the result to the caller's room.
const char *const kSymbols[119] = {
    "",   "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si",
    "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu",
    "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru",
    "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr",
    "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",
    "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac",
    "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf",
    "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Uub", "UUt", "UUq", "UUp", "UUh", "UUs", "UUo",
};

const char *element_part(int z)
{
    // Slot 0 is the empty text, so a code without an element yields only its mass and suffixes;
    // 119 and up go to the switch.
    if (z >= 0 && z <= 118) return kSymbols[z];
    switch (z) {
    case 128: return "Unidentified";
    case 200: return "NU";
    case 201: return "DU";
    case 202: return "LEU";
    case 203: return "HEU";
    default: return "Undefined";
    }
}

} // namespace

void get_nuclide_name(int code, char *text, int size)
{
    if (!text || size <= 0) return;
    unsigned u = (unsigned)code;
    int z = (int)(u & 0xFF);
    // Code 0x8937 gives z = 0x37 = 55 and a = 0x89 = 137, so the name reads Cs-137.
    int a = (int)((u >> 8) & 0x1FF);
    char mass[8] = "";
    if (a) std::snprintf(mass, sizeof mass, "-%d", a);
    std::snprintf(text, (size_t)size, "%s%s%s%s", element_part(z), mass, (u & 0x100000) ? "m" : "",
                  (u & 0x200000) ? "sh" : "");
}

void get_nuclide_type(int code, char *text, int size)
{
    if (!text || size <= 0) return;
    unsigned u = (unsigned)code;
    static const char *const kTypes[8] = {"NAT", "IND", "MED", "SNM", "", "", "", ""};
    // Three bits cannot index past the eight entries. Plain code 128 has category bits 0 and would
    // otherwise read NAT.
    const char *t = (u & 0xFF) == 128 ? "" : kTypes[(u >> 17) & 7];
    std::snprintf(text, (size_t)size, "%s", t);
}
