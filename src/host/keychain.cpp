#include "host/keychain.h"

#include <cstdint>

#include "host/json_string.h"
#include "platform/secret_store.h"

namespace velmora {
namespace {

std::string limit_text(std::string_view name, size_t limit) {
  std::string text = "Attribute '";
  text.append(name).append("' is longer than platform limit of ").append(std::to_string(limit)).append(" chars");
  return text;
}

// The secret as a JSON string, written into a buffer sized for the worst case up front so
// that no partial copy is left behind by a reallocation.
std::string json_string_text(std::string_view text) {
  std::string out;
  out.reserve(2 + 6 * text.size());
  append_json_string(out, text);
  return out;
}

}  // namespace

size_t utf16_length(std::string_view utf8) {
  size_t units = 0;
  for (const char ch : utf8) {
    const auto b = static_cast<uint8_t>(ch);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte
    units += (b >= 0xF0) ? 2 : 1;      // four-byte sequences become surrogate pairs
  }
  return units;
}

Status check_account_limit(std::string_view account) {
  if (account.size() > kAccountByteLimit) return error(limit_text("user", kAccountByteLimit));
  return ok_status();
}

Status check_secret_limit(std::string_view secret) {
  if (utf16_length(secret) * 2 > kSecretUtf16ByteLimit)
    return error(limit_text("password encoded as UTF-16", kSecretUtf16ByteLimit));
  return ok_status();
}

Status keychain_set(const std::string& account, std::string_view secret) {
  if (auto limit = check_account_limit(account); !limit) return limit;
  if (auto limit = check_secret_limit(secret); !limit) return limit;
  return store_secret(account, secret);
}

Result<std::string> keychain_get_answer(const std::string& account) {
  if (auto limit = check_account_limit(account); !limit) return limit.take_error();
  std::string secret;
  WipeOnExit wipe(secret);
  Result<bool> found = read_secret(account, secret);
  if (!found) return found.take_error();
  if (!*found) return std::string("null");
  return json_string_text(secret);
}

Status keychain_delete(const std::string& account) {
  if (auto limit = check_account_limit(account); !limit) return limit;
  return delete_secret(account);
}

}  // namespace velmora
