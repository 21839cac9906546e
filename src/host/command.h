#pragma once
// What crosses the command bridge: one request in, exactly one answer out.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/json.h"
#include "host/result.h"

namespace velmora {

// The request body: normally the page's argument value, or raw bytes.
struct CommandArgs {
  bool is_raw_bytes = false;
  Json value;  // meaningful only when !is_raw_bytes
  // A member of the value read straight from the body's text into bytes, and so not in
  // `value`: its key, and its bytes or the bare reason of its first bad element.
  struct ByteArray {
    std::string key;
    Result<std::vector<uint8_t>> bytes;
  };
  std::optional<ByteArray> byte_array;
};

// Success carries compact JSON text; failure carries the plain error text.
struct Answer {
  bool ok = true;
  std::string text;
  // The success's text is a byte array's JSON: the window's bridge replies with it bare (no
  // envelope to copy 3.6 characters a byte into), and the page tells it by its "[".
  bool byte_array = false;
};

inline Answer success_json(std::string json_text) { return Answer{true, std::move(json_text), false}; }
inline Answer success_byte_array(std::string json_text) { return Answer{true, std::move(json_text), true}; }
inline Answer success(const Json& value) { return Answer{true, value.dump(), false}; }
inline Answer success_null() { return Answer{true, "null", false}; }
inline Answer failure(std::string text) { return Answer{false, std::move(text), false}; }

// The body's answer. A body should never throw; if a library does, the call still gets its
// one answer.
template <typename Body>
Answer answer_of(Body&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    return failure(e.what());
  } catch (...) {
    return failure("unexpected failure");
  }
}

// The answer as text: a success's JSON text, or the failure text.
inline std::string answer_text(const Answer& answer) { return answer.text; }

// Host → page events. Implementations must accept calls from any thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(const std::string& event, const std::string& payload_json) = 0;
};

// One-shot answer channel; may be called from any thread.
using Responder = std::function<void(Answer)>;

struct CommandRequest {
  std::string name;
  CommandArgs args;
  Responder respond;
  std::shared_ptr<EventSink> events;  // never null when the request reaches a body
};

}  // namespace velmora
