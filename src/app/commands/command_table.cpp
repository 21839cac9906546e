#include "host/dispatcher.h"

namespace velmora {

CommandTable make_command_table(const DeniedPlaces& denied_to_page) {
  CommandTable table;
  register_host_commands(table, denied_to_page);
  register_compress_commands(table, denied_to_page);
  register_report_commands(table, denied_to_page);
  return table;
}

}  // namespace velmora
