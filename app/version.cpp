/*
 * Gives callers the version text without exposing where it is defined.
 */
#include "app/version.h"

const char *orvaneVersion() { return ORVANE_VERSION; }
