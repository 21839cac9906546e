#include "host/dispatcher.h"

namespace velmora {

CommandTable make_command_table() {
  CommandTable table;
  register_host_commands(table);
  register_compress_commands(table);
  register_report_commands(table);
  return table;
}

}  // namespace velmora
