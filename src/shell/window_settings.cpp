#include "shell/window_settings.h"

#include <algorithm>

namespace velmora::shell {

GdkWMFunction window_manager_functions(const WindowConfig& config) {
  int removed = 0;
  if (!config.maximizable) removed |= GDK_FUNC_MAXIMIZE;
  if (!config.minimizable) removed |= GDK_FUNC_MINIMIZE;
  // With GDK_FUNC_ALL set, the other bits name what is taken away.
  return GdkWMFunction(GDK_FUNC_ALL | removed);
}

std::optional<double> zoom_after_key(guint keyval, GdkModifierType modifiers, double current) {
  const int held = modifiers & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
  if (held != GDK_CONTROL_MASK) return std::nullopt;
  switch (keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      return std::min(current * kZoomStep, kZoomMax);
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      return std::max(current / kZoomStep, kZoomMin);
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      return 1.0;
    default:
      return std::nullopt;
  }
}

}  // namespace velmora::shell
