#pragma once
// Window settings that GTK takes as window-manager hints or as key handling, as plain functions.
#include <optional>

#include <gdk/gdk.h>

#include "shell/app_context.h"

namespace velmora::shell {

// The functions the window manager is asked to offer: GDK_FUNC_ALL, or GDK_FUNC_ALL with the
// bits the settings take away (maximize, minimize). X11 window managers honour it; Wayland has
// no such request.
GdkWMFunction window_manager_functions(const WindowConfig& config);

// The zoom hotkeys: Ctrl with "+" (or "="), "-" and "0". The page's zoom level after the key,
// or nothing when the key is none of them.
inline constexpr double kZoomStep = 1.1;
inline constexpr double kZoomMin = 0.3;
inline constexpr double kZoomMax = 5.0;
std::optional<double> zoom_after_key(guint keyval, GdkModifierType modifiers, double current);

}  // namespace velmora::shell
