#include "host/dispatcher.h"

namespace velmora {
void register_compress_commands(CommandTable&) {}
}  // namespace velmora
