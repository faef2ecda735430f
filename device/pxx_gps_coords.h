#ifndef ORVANE_DEVICE_PXX_GPS_COORDS_H
#define ORVANE_DEVICE_PXX_GPS_COORDS_H

// The instruments' packed GPS position, as it sits inside their records
// (little-endian, packed). Plain C, so that the command sets can embed it.

#include <stdint.h>

#pragma pack(push, 1)
typedef struct PXX_gps_coords {
    uint32_t flags;      // bit 0x80: northern latitude; bit 0x100: eastern longitude; bits 11-15: satellites
    uint32_t latitude;   // bits 0-16 degrees * 100 + whole minutes, bits 17-30 minute fraction / 10000
    uint32_t longitude;  // as the latitude
} PXX_gps_coords;
#pragma pack(pop)

static_assert(sizeof(PXX_gps_coords) == 12, "PXX_gps_coords is 12 bytes");

#endif
