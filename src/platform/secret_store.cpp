#include "platform/secret_store.h"

#include <libsecret/secret.h>
#include <string.h>

#include "platform/utf8.h"

namespace velmora {
namespace {

constexpr char kAccessPrefix[] = "Couldn't access platform secure storage: ";
constexpr char kFailurePrefix[] = "Platform secure storage failure: ";

// Items are found by their two attributes alone, whatever schema name another client (or an
// earlier version of this one) stored with them.
const SecretSchema* credential_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "org.velmora.Desktop.Credential";
    s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

const std::string& service_name() {
  static const std::string name(kCredentialService);
  return name;
}

// The store cannot be reached at all: no bus, nobody owning the service name, or the
// service could not be started.
bool is_unreachable(const GError* e) {
  if (e->domain == G_IO_ERROR) return e->code == G_IO_ERROR_CLOSED;
  if (e->domain != G_DBUS_ERROR) return false;
  switch (e->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_DISCONNECTED:
      return true;
    default:
      return e->code >= G_DBUS_ERROR_SPAWN_EXEC_FAILED && e->code <= G_DBUS_ERROR_SPAWN_NO_MEMORY;
  }
}

std::string text_of(GError* e) {
  std::string text = is_unreachable(e) ? kAccessPrefix : kFailurePrefix;
  text += e->message ? e->message : "unknown error";
  g_error_free(e);
  return text;
}

// The session bus must be there before libsecret is asked anything; its own errors for a
// missing bus are not told apart from other failures.
SecretStoreError session_bus_error() {
  GError* e = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e);
  if (bus == nullptr) {
    std::string text = kAccessPrefix;
    text += (e && e->message) ? e->message : "no session bus";
    if (e) g_error_free(e);
    return text;
  }
  // The shared connection would otherwise end the whole process when the bus goes away.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  g_object_unref(bus);
  return std::nullopt;
}

}  // namespace

void wipe_secret(std::string& text) {
  // Growing within the capacity never reallocates; it lets the whole buffer be cleared.
  text.resize(text.capacity());
  explicit_bzero(text.data(), text.size());
  text.clear();
}

SecretStoreError store_secret(const std::string& account, std::string_view secret) {
  if (auto unreachable = session_bus_error()) return unreachable;
  const std::string label = account + "." + service_name();
  // The value keeps its own copy in the library's secure memory, cleared when released.
  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
  GError* e = nullptr;
  const gboolean stored = secret_password_store_binary_sync(
      credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &e, "service",
      service_name().c_str(), "account", account.c_str(), nullptr);
  secret_value_unref(value);
  if (!stored) return text_of(e);
  return std::nullopt;
}

SecretRead read_secret(const std::string& account, std::string& secret) {
  secret.clear();
  if (auto unreachable = session_bus_error()) return {std::move(unreachable), false};
  GError* e = nullptr;
  SecretValue* value = secret_password_lookup_binary_sync(credential_schema(), nullptr, &e, "service",
                                                          service_name().c_str(), "account",
                                                          account.c_str(), nullptr);
  if (e != nullptr) {
    if (value) secret_value_unref(value);
    return {text_of(e), false};
  }
  if (value == nullptr) return {std::nullopt, false};

  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  const std::string_view stored(bytes ? bytes : "", bytes ? length : 0);
  if (!is_valid_utf8(stored)) {
    secret_value_unref(value);
    return {std::string("Data is not UTF-8 encoded"), false};
  }
  secret.reserve(stored.size());
  secret.assign(stored);
  secret_value_unref(value);
  return {std::nullopt, true};
}

SecretStoreError delete_secret(const std::string& account) {
  if (auto unreachable = session_bus_error()) return unreachable;
  GError* e = nullptr;
  // False without an error means there was nothing to remove.
  const gboolean removed = secret_password_clear_sync(credential_schema(), nullptr, &e, "service",
                                                      service_name().c_str(), "account", account.c_str(),
                                                      nullptr);
  if (!removed && e != nullptr) return text_of(e);
  return std::nullopt;
}

}  // namespace velmora
