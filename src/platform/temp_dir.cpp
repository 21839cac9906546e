#include "platform/temp_dir.h"

#include <glib.h>

namespace velmora {

std::string user_temp_dir() {
  std::string dir = g_get_tmp_dir();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace velmora
