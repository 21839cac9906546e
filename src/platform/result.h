#pragma once
// A value or an error. Whatever can fail gives one of these; commands never throw across the
// bridge. The error keeps the errno for callers that must tell one failure from another.
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace velmora {

struct Error {
  std::string text;
  int os_code = 0;  // errno; 0 when the failure did not come from the system
};

inline Error error(std::string text) { return Error{std::move(text), 0}; }

// What failed and why, in one form: "what: No such file or directory (os error 2)", or the
// system text alone when `what` is empty. The file layer gives its failures bare; a command that
// knows what it was doing puts that before them ("read /x", "mkdir /y").
Error os_failure(std::string_view what, int code);
// The same before a failure already made (by the file layer, whose text is the system's or one
// of its own, such as "Not a regular file"); the errno stays.
Error os_failure(std::string_view what, Error cause);

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Error e) : data_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(data_); }
  const T& value() const { return std::get<0>(data_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return std::get<1>(data_).text; }
  int os_code() const { return std::get<1>(data_).os_code; }
  Error take_error() { return std::move(std::get<1>(data_)); }

 private:
  std::variant<T, Error> data_;
};

// Work without a value.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace velmora
