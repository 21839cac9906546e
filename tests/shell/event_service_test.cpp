#include <gtest/gtest.h>

#include <vector>

#include "shell/services/event_service.h"

namespace velmora::shell {
namespace {

struct Scripts : PageScriptRunner {
  void run_page_script(const std::string& script) override { ran.push_back(script); }
  std::vector<std::string> ran;
};

Answer call(EventService& service, const std::string& command, const Json& args) {
  Answer answer{false, "unanswered"};
  PluginRequest request{command, "plugin:event|" + command, CommandArgs{false, args},
                        [&](Answer a) { answer = std::move(a); }};
  EXPECT_TRUE(service.handle(request)) << command;
  return answer;
}

TEST(EventService, ListenersGetEventsWithTheirIdAndPayload) {
  EventService service;
  Scripts scripts;
  service.set_runner(&scripts);
  Answer first = call(service, "listen", {{"event", "compress-progress"}, {"target", {{"kind", "Any"}}}, {"handler", 7}});
  Answer second = call(service, "listen", {{"event", "other"}, {"handler", 8}});
  ASSERT_TRUE(first.ok) << first.text;
  EXPECT_EQ(first.text, "1");
  EXPECT_EQ(second.text, "2");

  service.emit("compress-progress", R"({"done":1,"total":3,"album":"A"})");
  ASSERT_EQ(scripts.ran.size(), 1u);
  EXPECT_EQ(scripts.ran[0], callback_script(7, R"({"event":"compress-progress","id":1,"payload":{"done":1,"total":3,"album":"A"}})"));

  ASSERT_TRUE(call(service, "unlisten", {{"event", "compress-progress"}, {"eventId", 1}}).ok);
  service.emit("compress-progress", "{}");
  EXPECT_EQ(scripts.ran.size(), 1u) << "nothing after unlisten";
}

TEST(EventService, PageEventsReachListenersOfTheirTarget) {
  EventService service;
  Scripts scripts;
  service.set_runner(&scripts);
  call(service, "listen", {{"event", "ping"}, {"target", {{"kind", "Window"}, {"label", "main"}}}, {"handler", 1}});
  call(service, "listen", {{"event", "ping"}, {"target", {{"kind", "Window"}, {"label", "other"}}}, {"handler", 2}});
  call(service, "listen", {{"event", "ping"}, {"handler", 3}});

  EXPECT_TRUE(call(service, "emit", {{"event", "ping"}, {"payload", {1, 2}}}).ok);
  EXPECT_EQ(scripts.ran.size(), 3u);
  scripts.ran.clear();
  EXPECT_TRUE(call(service, "emit_to", {{"target", {{"kind", "Window"}, {"label", "main"}}}, {"event", "ping"}}).ok);
  ASSERT_EQ(scripts.ran.size(), 2u);
  EXPECT_EQ(scripts.ran[0], callback_script(1, R"({"event":"ping","id":1,"payload":null})"));
  EXPECT_EQ(scripts.ran[1], callback_script(3, R"({"event":"ping","id":3,"payload":null})"));
}

TEST(EventService, BadArgumentsAreRefusedWithTheirText) {
  struct Case {
    const char* command;
    Json args;
    const char* text;
  };
  const Case cases[] = {
      {"listen", Json::object(), "invalid args `event` for command `listen`: command listen missing required key event"},
      {"listen", {{"event", 1}, {"handler", 1}},
       "invalid args `event` for command `listen`: invalid type: integer `1`, expected a string"},
      {"listen", {{"event", "e"}, {"handler", -1}},
       "invalid args `handler` for command `listen`: invalid value: integer `-1`, expected u32"},
      {"listen", {{"event", "e"}, {"target", "Any"}, {"handler", 1}},
       "invalid args `target` for command `listen`: invalid type: string \"Any\", expected an event target"},
      {"listen", {{"event", "e"}, {"target", {{"kind", "Tray"}}}, {"handler", 1}},
       "invalid args `target` for command `listen`: invalid value: string \"Tray\", expected `Any` or `Window`"},
      {"unlisten", {{"event", "e"}},
       "invalid args `eventId` for command `unlisten`: command unlisten missing required key eventId"},
      {"emit_to", {{"event", "e"}},
       "invalid args `target` for command `emit_to`: command emit_to missing required key target"},
  };
  for (const auto& c : cases) {
    EventService service;
    Answer answer = call(service, c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command;
    EXPECT_EQ(answer.text, c.text) << c.command;
    EXPECT_EQ(service.listener_count(), 0u);
  }
}

TEST(EventService, UnknownCommandIsLeftToTheBridge) {
  EventService service;
  PluginRequest request{"close", "plugin:event|close", {}, [](Answer) { FAIL() << "answered"; }};
  EXPECT_FALSE(service.handle(request));
}

TEST(EventService, ANewPageStartsWithoutListeners) {
  EventService service;
  Scripts scripts;
  service.set_runner(&scripts);
  call(service, "listen", {{"event", "e"}, {"handler", 1}});
  service.clear_listeners();
  service.emit("e", "{}");
  EXPECT_TRUE(scripts.ran.empty());
}

}  // namespace
}  // namespace velmora::shell
