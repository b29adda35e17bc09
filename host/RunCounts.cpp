/*
 * Defines the one shared set of counts, zero at start.
 */
#include "host/RunCounts.h"

RunCounts runCounts;
