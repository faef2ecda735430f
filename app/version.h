#ifndef ORVANE_APP_VERSION_H
#define ORVANE_APP_VERSION_H

// The program's version, three decimal parts a.b.c.
const char *orvaneVersion();

#endif
