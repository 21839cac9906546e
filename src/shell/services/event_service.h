#pragma once
// Events between host and page: the page's listeners ("listen", "unlisten"), events the page
// sends ("emit", "emit_to") and events of the host's commands ("compress-progress").
// Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/page_script_runner.h"
#include "shell/plugin_service.h"

namespace velmora::shell {

// Whom an event is for, or which events a listener takes: any target, or one window by label.
struct EventTarget {
  std::optional<std::string> window_label;  // none: any target
};

// The page-side call that hands a callback its data: one fixed function body of `id` (the
// callback) and `data` (the JSON text the callback gets, parsed in the page).
std::string_view callback_body();
Json callback_arguments(uint32_t callback_id, std::string data_json);

class EventService : public PluginService {
 public:
  std::string name() const override { return "event"; }
  bool handle(PluginRequest& request) override;
  void window_created(ShellWindow& window) override;

  void set_runner(PageScriptRunner* runner) { runner_ = runner; }
  // Every listener of the event gets it; with a target, only listeners of any target or of
  // that window.
  void emit(const std::string& event, const std::string& payload_json, const std::optional<EventTarget>& target = {});
  // A new page has none of the old page's callbacks.
  void clear_listeners() { listeners_.clear(); }
  size_t listener_count() const { return listeners_.size(); }

 private:
  struct Listener {
    uint32_t id;
    std::string event;
    EventTarget target;
    uint32_t handler;
  };

  Answer listen(const CommandArgs& args);
  Answer unlisten(const CommandArgs& args);
  Answer emit_from_page(const CommandArgs& args, bool targeted);

  PageScriptRunner* runner_ = nullptr;
  std::vector<Listener> listeners_;
  uint32_t next_id_ = 1;
};

}  // namespace velmora::shell
