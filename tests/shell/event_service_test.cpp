/*
 * Tests the event service. listen registers a page handler and answers a listener id counting from
 * 1; service.emit, and the page's emit and emit_to commands, deliver to matching listeners through
 * a PageScriptRunner; unlisten and clear_listeners stop delivery. Scripts records each call the
 * service hands the runner, and run_in_page replays those calls in a JavaScriptCore context to see
 * what a page would receive. Bad arguments get error text and add no listener, and unknown
 * commands are left unhandled.
 */
#include <gtest/gtest.h>

#include <jsc/jsc.h>

#include <string>
#include <vector>

#include "shell/services/event_service.h"

namespace velmora::shell {
namespace {

// One call the runner was asked to make: a function body and the named arguments it runs with.
struct PageCall {
  std::string body;
  Json arguments;
  bool operator==(const PageCall&) const = default;
};

// A runner that only records each call in order, so tests can compare the calls with the expected
// ones.
struct Scripts : PageScriptRunner {
  void call_page_function(std::string_view body, const Json& arguments) override {
    ran.push_back(PageCall{std::string(body), arguments});
  }
  std::vector<PageCall> ran;
};

// The call one delivery should make: the service's fixed callback body, with the handler number as
// id and the event text as data.
PageCall delivery(uint32_t handler, const std::string& data) {
  return PageCall{std::string(callback_body()), Json{{"id", handler}, {"data", data}}};
}

// Runs each call's body the way the web view does, as the body of a function of its
// arguments, in a page whose shell keeps what it is handed; answers what was kept as JSON.
std::string run_in_page(const std::vector<PageCall>& calls, bool with_shell = true) {
  JSCContext* context = jsc_context_new();
  g_object_unref(jsc_context_evaluate(context, "var window = globalThis; var got = [];", -1));
  // Without the shell object, the delivery body must find no deliver function, and the replay
  // checks that nothing is pushed and nothing throws.
  if (with_shell) {
    g_object_unref(jsc_context_evaluate(
        context, "window.velmoraShell = {[Symbol.for('velmora.deliver')]: function (id, data) { got.push([id, data]); }};",
        -1));
  }
  std::string failure;
  for (const auto& call : calls) {
    std::string names;
    GPtrArray* values = g_ptr_array_new_with_free_func(g_object_unref);
    // Parameter names and argument values come from the same pass over the arguments, so each name
    // stays paired with its value; strings become JS strings and anything else a number.
    for (const auto& [name, value] : call.arguments.items()) {
      names += (names.empty() ? "" : ",") + name;
      g_ptr_array_add(values, value.is_string() ? jsc_value_new_string(context, value.get<std::string>().c_str())
                                                : jsc_value_new_number(context, value.get<double>()));
    }
    // The body ends with a newline before the closing brace, so a trailing line comment in the
    // body cannot swallow the brace.
    JSCValue* function = jsc_context_evaluate(context, ("(function(" + names + "){" + call.body + "\n})").c_str(), -1);
    g_object_unref(jsc_value_function_callv(function, values->len, reinterpret_cast<JSCValue**>(values->pdata)));
    // Each exception is collected and then cleared so the next call still runs; any failure at all
    // turns the answer into "threw: " and the messages.
    if (JSCException* exception = jsc_context_get_exception(context)) {
      failure += jsc_exception_get_message(exception);
      jsc_context_clear_exception(context);
    }
    g_object_unref(function);
    g_ptr_array_unref(values);
  }
  JSCValue* got = jsc_context_evaluate(context, "JSON.stringify(got)", -1);
  char* text = jsc_value_to_string(got);
  std::string answer = failure.empty() ? text : "threw: " + failure;
  g_free(text);
  g_object_unref(got);
  g_object_unref(context);
  return answer;
}

// Sends one plugin command. The answer starts as a refused "unanswered", so a command that never
// replies shows up in the checks, and handle must claim the command by returning true.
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
  // Listener ids come from the service in listen order, 1 then 2, whatever the handler numbers
  // are.
  EXPECT_EQ(first.text, "1");
  EXPECT_EQ(second.text, "2");

  service.emit("compress-progress", R"({"done":1,"total":3,"album":"A"})");
  ASSERT_EQ(scripts.ran.size(), 1u);
  // The delivered data carries the event name, the listener id 1 rather than handler 7, and the
  // payload text as JSON.
  EXPECT_EQ(scripts.ran[0], delivery(7, R"({"event":"compress-progress","id":1,"payload":{"done":1,"total":3,"album":"A"}})"));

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
  // A listener with no target counts as listening to every target.
  call(service, "listen", {{"event", "ping"}, {"handler", 3}});

  // A plain emit reaches all three listeners, whatever their targets.
  EXPECT_TRUE(call(service, "emit", {{"event", "ping"}, {"payload", {1, 2}}}).ok);
  EXPECT_EQ(scripts.ran.size(), 3u);
  scripts.ran.clear();
  EXPECT_TRUE(call(service, "emit_to", {{"target", {{"kind", "Window"}, {"label", "main"}}}, {"event", "ping"}}).ok);
  // emit_to for window main reaches the main listener and the one without a target, but not the
  // listener for window other.
  ASSERT_EQ(scripts.ran.size(), 2u);
  // With no payload argument, the delivered payload is null.
  EXPECT_EQ(scripts.ran[0], delivery(1, R"({"event":"ping","id":1,"payload":null})"));
  EXPECT_EQ(scripts.ran[1], delivery(3, R"({"event":"ping","id":3,"payload":null})"));
}

// Every delivery runs one unchanging function body; what differs between events travels
// only in its arguments, so no payload can become code and the page compiles the body once.
TEST(EventService, EveryDeliveryRunsOneBodyWithItsDataInArguments) {
  EventService service;
  Scripts scripts;
  service.set_runner(&scripts);
  call(service, "listen", {{"event", "compress-progress"}, {"handler", 4}});
  // The second payload tries to close its string and run code; the third holds a closing script
  // tag, backslashes and escaped and raw non-ASCII characters.
  const std::string payloads[] = {
      R"({"done":1,"total":3,"album":"Ceremony"})",
      R"({"done":2,"total":3,"album":"\"});window.hacked=1;//"})",
      "{\"done\":3,\"total\":3,\"album\":\"</script>\\u2028\\\\ \xE2\x80\xA8 \xC3\xBC\"}",
  };
  for (const auto& payload : payloads) service.emit("compress-progress", payload);

  ASSERT_EQ(scripts.ran.size(), 3u);
  Json expected = Json::array();
  for (size_t i = 0; i < 3; ++i) {
    const std::string data = R"({"event":"compress-progress","id":1,"payload":)" + payloads[i] + "}";
    EXPECT_EQ(scripts.ran[i], delivery(4, data));
    EXPECT_EQ(scripts.ran[i].body, scripts.ran[0].body) << "one body for every event";
    expected.push_back(Json::array({4, Json::parse(data)}));
  }
  // The page gets the payload objects themselves, in order.
  EXPECT_EQ(Json::parse(run_in_page(scripts.ran)), expected);
  // A page without the shell (another page) is handed nothing and nothing fails.
  EXPECT_EQ(run_in_page(scripts.ran, false), "[]");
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
    // A refused command must leave no listener behind.
    EXPECT_EQ(service.listener_count(), 0u);
  }
}

TEST(EventService, UnknownCommandIsLeftToTheBridge) {
  EventService service;
  // The reply callback fails the test if it is ever called; handle answering false means the
  // service did not take the command.
  PluginRequest request{"close", "plugin:event|close", {}, [](Answer) { FAIL() << "answered"; }};
  EXPECT_FALSE(service.handle(request));
}

TEST(EventService, ANewPageStartsWithoutListeners) {
  EventService service;
  Scripts scripts;
  service.set_runner(&scripts);
  call(service, "listen", {{"event", "e"}, {"handler", 1}});
  // clear_listeners drops every listener, so the emit that follows makes no call to the page.
  service.clear_listeners();
  service.emit("e", "{}");
  EXPECT_TRUE(scripts.ran.empty());
}

}  // namespace
}  // namespace velmora::shell
