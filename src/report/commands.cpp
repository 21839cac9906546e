#include "host/dispatcher.h"

namespace velmora {
void register_report_commands(CommandTable&) {}
}  // namespace velmora
