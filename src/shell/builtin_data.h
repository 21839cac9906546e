#pragma once
// The built-in configuration, grant table and default window icon, made constant data at
// build time from config/ and icons/ (generated source).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velmora::shell {

inline constexpr size_t kWindowIconSize = 32;
inline constexpr size_t kWindowIconBytes = kWindowIconSize * kWindowIconSize * 4;

std::string_view builtin_config_json();
std::string_view builtin_grants_json();
// Rows top to bottom, 8 bits per channel in the order red, green, blue, alpha.
std::span<const uint8_t, kWindowIconBytes> default_window_icon_rgba();

}  // namespace velmora::shell
