#include "platform/secret_store.h"

#include <libsecret/secret.h>
#include <string.h>

#include <memory>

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

Error text_of(GError* e) {
  std::string text = is_unreachable(e) ? kAccessPrefix : kFailurePrefix;
  text += e->message ? e->message : "unknown error";
  g_error_free(e);
  return error(std::move(text));
}

// An entry that stays locked (the store could not unlock it, for example because no prompt
// can be shown) is a store failure: its secret can be neither read nor removed.
Error locked_failure() { return error(std::string(kFailurePrefix) + "the secret collection is locked"); }

// The attributes that find the account's items: the one place the account crosses into the
// store. The store keeps attribute values as C strings, so a NUL byte would cut the account
// and name another account's items: such an account is refused, before the store is asked.
using Attributes = std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)>;

Result<Attributes> account_attributes(const std::string& account) {
  if (account.find('\0') != std::string::npos)
    return error(std::string(kFailurePrefix) + "the account holds a NUL character");
  return Attributes(secret_attributes_build(credential_schema(), "service", service_name().c_str(), "account",
                                            account.c_str(), nullptr),
                    g_hash_table_unref);
}

// The session bus must be there before libsecret is asked anything; its own errors for a
// missing bus are not told apart from other failures.
Status session_bus_status() {
  GError* e = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e);
  if (bus == nullptr) {
    std::string text = kAccessPrefix;
    text += (e && e->message) ? e->message : "no session bus";
    if (e) g_error_free(e);
    return error(std::move(text));
  }
  // The shared connection would otherwise end the whole process when the bus goes away.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  g_object_unref(bus);
  return ok_status();
}

// The items found by the attributes, unlocked where the store can unlock them, with their
// secrets loaded.
Result<GList*> find_items(const Attributes& attributes) {
  GError* e = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &e);
  if (service == nullptr) return text_of(e);
  GList* items = secret_service_search_sync(
      service, credential_schema(), attributes.get(),
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr, &e);
  g_object_unref(service);
  if (e != nullptr) {
    g_list_free_full(items, g_object_unref);
    return text_of(e);
  }
  return items;
}

void free_items(GList* items) { g_list_free_full(items, g_object_unref); }

}  // namespace

void wipe_secret(std::string& text) {
  // Growing within the capacity never reallocates; it lets the whole buffer be cleared.
  text.resize(text.capacity());
  explicit_bzero(text.data(), text.size());
  text.clear();
}

Status store_secret(const std::string& account, std::string_view secret) {
  Result<Attributes> attributes = account_attributes(account);
  if (!attributes) return attributes.take_error();
  if (Status bus = session_bus_status(); !bus) return bus;
  const std::string label = account + "." + service_name();
  // The value keeps its own copy in the library's secure memory, cleared when released.
  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
  GError* e = nullptr;
  const gboolean stored = secret_password_storev_binary_sync(credential_schema(), attributes->get(),
                                                             SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &e);
  secret_value_unref(value);
  if (!stored) return text_of(e);
  return ok_status();
}

Result<bool> read_secret(const std::string& account, std::string& secret) {
  secret.clear();
  Result<Attributes> attributes = account_attributes(account);
  if (!attributes) return attributes.take_error();
  if (Status bus = session_bus_status(); !bus) return bus.take_error();
  Result<GList*> items = find_items(*attributes);
  if (!items) return items.take_error();
  if (*items == nullptr) return false;
  bool locked = false;
  for (GList* at = *items; at != nullptr; at = at->next) {
    auto* item = static_cast<SecretItem*>(at->data);
    SecretValue* value = secret_item_get_secret(item);
    if (secret_item_get_locked(item) || value == nullptr) {
      if (value) secret_value_unref(value);
      locked = true;
      continue;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    const std::string_view stored(bytes ? bytes : "", bytes ? length : 0);
    const bool valid = is_valid_utf8(stored);
    if (valid) {
      secret.reserve(stored.size());
      secret.assign(stored);
    }
    secret_value_unref(value);
    free_items(*items);
    if (!valid) return error("Data is not UTF-8 encoded");
    return true;
  }
  free_items(*items);
  if (locked) return locked_failure();
  return false;
}

Status delete_secret(const std::string& account) {
  Result<Attributes> attributes = account_attributes(account);
  if (!attributes) return attributes.take_error();
  if (Status bus = session_bus_status(); !bus) return bus;
  Result<GList*> items = find_items(*attributes);
  if (!items) return items.take_error();
  Status outcome = ok_status();
  for (GList* at = *items; at != nullptr && outcome; at = at->next) {
    auto* item = static_cast<SecretItem*>(at->data);
    if (secret_item_get_locked(item)) {
      outcome = locked_failure();
      break;
    }
    GError* e = nullptr;
    if (!secret_item_delete_sync(item, nullptr, &e)) outcome = text_of(e);
  }
  free_items(*items);
  return outcome;
}

}  // namespace velmora
