#pragma once
// The command bridge: checks the per-launch key of each call from the page, holds "plugin:"
// names against the window's grants and hands them to the shell's services, and gives every
// other name to the program's command handler.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/command.h"
#include "host/json.h"
#include "host/json_body.h"
#include "shell/grants.h"
#include "shell/plugin_service.h"

namespace velmora::shell {

// Text held in the buffer it was made in: never copied, as a write's body may be tens of
// megabytes and each copy of it costs the window's thread.
class HeldText {
 public:
  HeldText(std::string text);  // not explicit: a test gives a body as its text
  // Takes over `data`, `size` bytes, given back with `release`.
  HeldText(char* data, size_t size, void (*release)(void*));
  std::string_view view() const { return text_; }

 private:
  std::shared_ptr<const void> owner_;
  std::string_view text_;
};

// One call as the page-side invoke function posts it.
struct RawCall {
  std::optional<std::string> key;
  std::optional<std::string> name;
  std::optional<HeldText> body;  // the argument value as JSON text
  bool bytes = false;            // or a raw byte body: no command reads one, so its bytes are not taken
};

struct CallOrigin {
  std::string window_label;
  bool page_is_local = false;  // the page came from the shell's own scheme
};

// The program's own commands.
struct CommandHandler {
  // Takes a request; false when the name is none of them.
  std::function<bool(CommandRequest)> dispatch;
  // The command runs off the window's thread: its body is read there too (a write's byte array
  // of tens of megabytes takes seconds to read). None: every body is read on the window's thread.
  std::function<bool(std::string_view)> runs_on_worker;
};
using Diagnostic = std::function<void(const std::string&)>;

class Bridge {
 public:
  Bridge(std::string command_key, const GrantTable& grants, CommandHandler handler, Diagnostic diagnostic);

  void add_service(PluginService& service);

  // Answers the call exactly once through `respond`, except a call without the right key,
  // which is dropped unanswered (false) after a diagnostic that names neither key.
  bool handle(RawCall call, const CallOrigin& origin, Responder respond, std::shared_ptr<EventSink> events);

 private:
  void route(std::string name, CommandArgs args, const CallOrigin& origin, Responder respond,
             std::shared_ptr<EventSink> events);

  std::string key_;
  const GrantTable& grants_;
  CommandHandler handler_;
  Diagnostic diagnostic_;
  std::map<std::string, PluginService*, std::less<>> services_;
};

// A responder that passes on only its first answer.
Responder one_shot(Responder respond);

// Replies of calls still waiting for their answer, kept by the main thread under a number.
// What a reply holds (the page's reply channel and its script context) is made, used and
// released only on the main thread; other threads carry only the number.
class PendingReplies {
 public:
  using Give = std::function<void(Answer)>;

  // Main thread only, all three.
  uint64_t add(Give give);
  // Gives the answer and releases the reply; an id no longer kept is ignored.
  void answer(uint64_t id, Answer answer);
  // Releases the reply unanswered.
  void drop(uint64_t id);

  size_t size() const { return replies_.size(); }

 private:
  uint64_t next_id_ = 1;
  std::unordered_map<uint64_t, Give> replies_;
};

// A one-shot responder for the reply kept under `id`: any thread may call, copy and release it.
// The answer is given on the main loop; a reply left unanswered when the last copy goes is
// released there too. `replies` must outlive every copy.
Responder main_loop_responder(PendingReplies& replies, uint64_t id);

}  // namespace velmora::shell
