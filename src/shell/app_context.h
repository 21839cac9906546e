#pragma once
// The application's built-in configuration, put together once at start-up and read-only
// afterwards.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "shell/builtin_data.h"
#include "shell/embedded_files.h"
#include "shell/file_scope.h"
#include "shell/grants.h"
#include "shell/security_policy.h"
#include "shell/web_view_profile.h"

namespace velmora::shell {

// The window's settings that the shell applies. Of config/app.json's window keys, "create" and
// "useHttpsScheme" (and the keys missing here) are not read: the one window is always made at
// start, and the own scheme is always served as velmora://.
struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<int> minWidth;
  std::optional<int> minHeight;
  std::optional<int> maxWidth;
  std::optional<int> maxHeight;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool focus = true;
  bool focusable = true;
  bool visible = true;
  bool decorations = true;
  bool transparent = false;
  bool alwaysOnTop = false;
  bool alwaysOnBottom = false;
  bool skipTaskbar = false;
  bool dragDropEnabled = true;
  bool zoomHotkeysEnabled = false;
  bool incognito = false;
  bool javascriptDisabled = false;
};

struct SemVer {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string pre;
  std::string build;
};

struct AppPackageData {
  std::string name;
  SemVer version;
  std::vector<std::string> authors;
  std::string description;
  std::string package_name;
};

struct BuiltInConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string scheme;  // the shell's own URL scheme that serves the embedded files
  WindowConfig window;
  SecurityPolicy page_security_policy;
  std::string development_server;
  std::string front_end_folder;
  std::vector<std::string> package_icons;
};

struct AppContext {
  BuiltInConfig config;
  AppPackageData package;
  GrantTable grants;
  FileScopePatterns file_scope;
  std::span<const uint8_t, kWindowIconBytes> window_icon;
  EmbeddedFileTable files;
  WebViewProfile web_view_profile;  // under the per-user folders named by the identifier
};

// Reads "2.0.0" (with an optional "-pre" and "+build" part); nothing when it is no version.
std::optional<SemVer> parse_semver(std::string_view text);

// Builds the context from the built-in data; throws std::runtime_error on data that does not
// hold what it must (impossible for the data the build checked).
std::unique_ptr<AppContext> create_app_context(EmbeddedFileTable files);

// The same from given JSON texts (tests).
std::unique_ptr<AppContext> create_app_context_from(std::string_view config_json, std::string_view grants_json,
                                                    std::span<const uint8_t, kWindowIconBytes> icon,
                                                    EmbeddedFileTable files);

// "velmora://localhost"
std::string scheme_origin(const BuiltInConfig& config);
// The window's page address, "velmora://localhost/index.html".
std::string window_page_uri(const BuiltInConfig& config);

}  // namespace velmora::shell
