#ifndef ORVANE_ANALYSIS_NUCNAME_H
#define ORVANE_ANALYSIS_NUCNAME_H

// Nuclide code: bits 0-7 atomic number or a special value (0 none,
// 128 unidentified, 200 NU, 201 DU, 202 LEU, 203 HEU), bits 8-16 mass number,
// bits 17-19 category (0 natural, 1 industrial, 2 medical, 3 special nuclear
// material), bit 20 metastable, bit 21 the suffix "sh".

#define NUCLIDE_CODE_UNIDENTIFIED 128
#define NUCLIDE_NAME_SIZE 20   // longest name (19 characters) and the zero
#define NUCLIDE_TYPE_SIZE 4

// Writes the name ("Cs-137", "Tc-99m", "Unidentified" ...) as a zero-ended
// text into text, which has room for `size` bytes (cut to fit).
void get_nuclide_name(int code, char *text, int size = NUCLIDE_NAME_SIZE);
// Writes "NAT", "IND", "MED", "SNM" or the empty text.
void get_nuclide_type(int code, char *text, int size = NUCLIDE_TYPE_SIZE);

#endif
