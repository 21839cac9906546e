#pragma once
// The credential commands' bodies: one secret text per account in the desktop's secret store.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/result.h"

namespace velmora {

inline constexpr size_t kAccountByteLimit = 513;
inline constexpr size_t kSecretUtf16ByteLimit = 2560;

// Number of UTF-16 code units that valid UTF-8 text takes (characters outside the Basic
// Multilingual Plane take two).
size_t utf16_length(std::string_view utf8);

// The limits checked before every store operation; each gives its refusal text.
Status check_account_limit(std::string_view account);
Status check_secret_limit(std::string_view secret);

Status keychain_set(const std::string& account, std::string_view secret);
// The stored secret as an answer's JSON text (a string), or "null" when there is none.
Result<std::string> keychain_get_answer(const std::string& account);
Status keychain_delete(const std::string& account);

}  // namespace velmora
