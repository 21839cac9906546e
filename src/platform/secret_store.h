#pragma once
// The desktop's Secret Service (through libsecret): one item per account in the default
// collection, found by the attributes service = "brindle-desktop" and account = the account.
// Failures come back as the texts the page sees; an account holding a NUL byte (which the store
// would cut there) is such a failure, for all three operations.
#include <string>
#include <string_view>

#include "platform/result.h"

namespace velmora {

inline constexpr std::string_view kCredentialService = "brindle-desktop";

// Stores (or replaces) the account's secret as UTF-8 text.
Status store_secret(const std::string& account, std::string_view secret);

// Reads the account's secret into `secret` (left empty when there is none or on failure): true
// when an entry was found, false only when the store confirms there is none. An entry the
// store keeps locked is a failure, never "none". The caller owns the copy and wipes it.
Result<bool> read_secret(const std::string& account, std::string& secret);

// Removes the account's entry; an account the store confirms has none is no failure, a locked
// entry is.
Status delete_secret(const std::string& account);

// Overwrites the text's bytes with zeros (the compiler may not drop it), leaving it empty.
void wipe_secret(std::string& text);

// Wipes a secret copy when the scope ends, on every path.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& text) : text_(text) {}
  ~WipeOnExit() { wipe_secret(text_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& text_;
};

}  // namespace velmora
