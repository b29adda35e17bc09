/*
 * Defines the one shared set of counts, zero at start.
 */
#include "host/inspect/RunCounts.h"

RunCounts runCounts;
