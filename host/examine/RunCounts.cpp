/*
 * Defines the one counter object that the header's inline functions change.
 */
#include "host/examine/RunCounts.h"

RunCounts runCounts;
