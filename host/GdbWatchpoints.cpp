#include "host/GdbWatchpoints.h"

// No watchpoint code yet: the client is told Z2-Z4 are not supported.
const GdbWatchpoints* GdbWatchpointHooks() {
  return nullptr;
}
