#include "host/dispatcher.h"

namespace velmora {
void register_host_commands(CommandTable&) {}
}  // namespace velmora
