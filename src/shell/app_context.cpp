#include "shell/app_context.h"

#include <charconv>
#include <stdexcept>

#include "host/json.h"

namespace velmora::shell {
namespace {

Json parse_builtin(std::string_view text, const char* what) {
  try {
    return Json::parse(text);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("the built-in ") + what + " is not JSON: " + e.what());
  }
}

template <typename T>
void read_optional(const Json& object, const char* key, T& field) {
  auto it = object.find(key);
  if (it != object.end() && !it->is_null()) field = it->get<T>();
}

WindowConfig read_window(const Json& w) {
  WindowConfig window;
  window.label = w.at("label").get<std::string>();
  window.url = w.at("url").get<std::string>();
  window.title = w.at("title").get<std::string>();
  window.width = w.at("width").get<int>();
  window.height = w.at("height").get<int>();
  auto read_size = [&](const char* key, std::optional<int>& field) {
    auto it = w.find(key);
    if (it != w.end() && !it->is_null()) field = it->get<int>();
  };
  read_size("minWidth", window.minWidth);
  read_size("minHeight", window.minHeight);
  read_size("maxWidth", window.maxWidth);
  read_size("maxHeight", window.maxHeight);
  read_optional(w, "center", window.center);
  read_optional(w, "resizable", window.resizable);
  read_optional(w, "maximizable", window.maximizable);
  read_optional(w, "minimizable", window.minimizable);
  read_optional(w, "closable", window.closable);
  read_optional(w, "fullscreen", window.fullscreen);
  read_optional(w, "maximized", window.maximized);
  read_optional(w, "focus", window.focus);
  read_optional(w, "focusable", window.focusable);
  read_optional(w, "visible", window.visible);
  read_optional(w, "decorations", window.decorations);
  read_optional(w, "transparent", window.transparent);
  read_optional(w, "alwaysOnTop", window.alwaysOnTop);
  read_optional(w, "alwaysOnBottom", window.alwaysOnBottom);
  read_optional(w, "skipTaskbar", window.skipTaskbar);
  read_optional(w, "dragDropEnabled", window.dragDropEnabled);
  read_optional(w, "zoomHotkeysEnabled", window.zoomHotkeysEnabled);
  read_optional(w, "incognito", window.incognito);
  read_optional(w, "javascriptDisabled", window.javascriptDisabled);
  return window;
}

SecurityPolicy read_policy(const Json& directives) {
  SecurityPolicy policy;
  for (const auto& d : directives) {
    PolicyDirective directive;
    directive.name = d.at(0).get<std::string>();
    for (const auto& source : d.at(1)) directive.sources.push_back(source.get<std::string>());
    policy.push_back(std::move(directive));
  }
  return policy;
}

bool parse_number(std::string_view text, uint64_t& out) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (version.build.empty()) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    version.pre = std::string(text.substr(dash + 1));
    if (version.pre.empty()) return std::nullopt;
    text = text.substr(0, dash);
  }
  const size_t first = text.find('.');
  const size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  if (!parse_number(text.substr(0, first), version.major) ||
      !parse_number(text.substr(first + 1, second - first - 1), version.minor) ||
      !parse_number(text.substr(second + 1), version.patch)) {
    return std::nullopt;
  }
  return version;
}

std::string scheme_origin(const BuiltInConfig& config) { return config.scheme + "://localhost"; }

std::string window_page_uri(const BuiltInConfig& config) {
  std::string url = config.window.url;
  while (!url.empty() && url.front() == '/') url.erase(0, 1);
  return scheme_origin(config) + "/" + url;
}

std::unique_ptr<AppContext> create_app_context_from(std::string_view config_json, std::string_view grants_json,
                                                    std::span<const uint8_t, kWindowIconBytes> icon,
                                                    EmbeddedFileTable files) {
  const Json data = parse_builtin(config_json, "configuration");
  const Json grants = parse_builtin(grants_json, "grant table");
  try {
    BuiltInConfig config;
    config.product_name = data.at("product").get<std::string>();
    config.version = data.at("version").get<std::string>();
    config.identifier = data.at("identifier").get<std::string>();
    config.scheme = data.at("scheme").get<std::string>();
    config.window = read_window(data.at("window"));
    config.page_security_policy = read_policy(data.at("page_security_policy"));
    config.development_server = data.at("development_server").get<std::string>();
    config.front_end_folder = data.at("front_end_folder").get<std::string>();
    for (const auto& icon_path : data.at("package_icons")) config.package_icons.push_back(icon_path.get<std::string>());

    const Json& package = data.at("package");
    AppPackageData package_data;
    package_data.name = package.at("name").get<std::string>();
    const auto version = parse_semver(package.at("version").get<std::string>());
    if (!version) throw std::runtime_error("the package version is not a version");
    package_data.version = *version;
    for (const auto& author : package.at("authors")) package_data.authors.push_back(author.get<std::string>());
    package_data.description = package.at("description").get<std::string>();
    package_data.package_name = package.at("package_name").get<std::string>();

    GrantTable grant_table = GrantTable::from_json(grants);
    FileScopePatterns scope = FileScopePatterns::from_json(grants.at("file_scope"));

    WebViewProfile profile = web_view_profile(app_folders(config.identifier));
    return std::unique_ptr<AppContext>(new AppContext{std::move(config), std::move(package_data),
                                                      std::move(grant_table), std::move(scope), icon, files,
                                                      std::move(profile)});
  } catch (const Json::exception& e) {
    throw std::runtime_error(std::string("the built-in configuration is incomplete: ") + e.what());
  }
}

std::unique_ptr<AppContext> create_app_context(EmbeddedFileTable files) {
  return create_app_context_from(builtin_config_json(), builtin_grants_json(), default_window_icon_rgba(), files);
}

}  // namespace velmora::shell
