// The command bridge: key check, body check, grants, and where each name goes.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "shell/bridge.h"

namespace velmora::shell {
namespace {

constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

class RecordingService : public PluginService {
 public:
  std::string name() const override { return "dialog"; }
  bool handle(PluginRequest& request) override {
    seen.push_back(request.command);
    if (request.command == "open") {
      request.respond(success_json("\"/chosen\""));
      return true;
    }
    if (request.command == "message") throw std::runtime_error("message dialog broke");
    return false;
  }
  std::vector<std::string> seen;
};

struct Fixture {
  GrantTable grants = GrantTable::from_json(Json::parse(R"({
    "grant": {"windows": ["main"], "origin": "local"},
    "commands": {"dialog": ["open", "message", "save"], "os": ["platform"]}})"));
  std::vector<std::string> diagnostics;
  std::vector<std::string> dispatched;
  RecordingService service;
  Bridge bridge{kKey, grants,
                {[this](CommandRequest request) {
                  if (request.name != "scan_albums") return false;
                  // The program's own commands get the body read: the value, and write_bytes'
                  // byte array apart from it.
                  std::string seen = request.args.is_raw_bytes ? std::string("<bytes>") : request.args.value.dump();
                  if (request.args.byte_array) seen += " + bytes " + std::to_string(request.args.byte_array->bytes->size());
                  dispatched.push_back(seen);
                  request.respond(success_null());
                  return true;
                }},
                [this](const std::string& line) { diagnostics.push_back(line); }};
  Fixture() { bridge.add_service(service); }

  // Every answer the call got (at most one is allowed).
  std::vector<Answer> call(RawCall raw, CallOrigin origin = {"main", true}, bool* taken = nullptr) {
    std::vector<Answer> answers;
    const bool result = bridge.handle(std::move(raw), origin, [&](Answer a) { answers.push_back(a); }, nullptr);
    if (taken) *taken = result;
    return answers;
  }
};

RawCall make_call(std::string name, std::optional<std::string> body = "{}", std::string key = kKey) {
  return RawCall{key, std::move(name), std::move(body), false};
}

TEST(Bridge, CallsWithoutTheKeyAreDroppedUnanswered) {
  Fixture f;
  for (auto key : {std::optional<std::string>{}, std::optional<std::string>{"nope"},
                   std::optional<std::string>{std::string(kKey).substr(0, 31) + "0"},
                   std::optional<std::string>{""}}) {
    RawCall raw = make_call("scan_albums", R"({"folder":"/x"})");
    raw.key = key;
    bool taken = true;
    EXPECT_TRUE(f.call(raw, {"main", true}, &taken).empty());
    EXPECT_FALSE(taken);
  }
  EXPECT_TRUE(f.dispatched.empty());
  ASSERT_EQ(f.diagnostics.size(), 4u);
  for (const auto& line : f.diagnostics) {
    EXPECT_EQ(line.find(kKey), std::string::npos) << line;
    EXPECT_EQ(line.find("nope"), std::string::npos) << line;
  }
}

TEST(Bridge, OwnCommandsGoToTheHandlerWithoutGrants) {
  Fixture f;
  auto answers = f.call(make_call("scan_albums", R"({"folder":"/x", "b":[1,2], "bytes":[7,8,9]})"), {"elsewhere", false});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].ok);
  ASSERT_EQ(f.dispatched.size(), 1u);
  EXPECT_EQ(f.dispatched[0], R"({"folder":"/x","b":[1,2]} + bytes 3)") << "the body as read";
}

TEST(Bridge, RawBytesReachTheHandlerAsBytes) {
  Fixture f;
  RawCall raw = make_call("scan_albums", std::nullopt);
  raw.bytes = true;
  ASSERT_EQ(f.call(raw).size(), 1u);
  EXPECT_EQ(f.dispatched, std::vector<std::string>{"<bytes>"});
}

struct Routed {
  const char* name;
  const char* body;
  bool ok;
  const char* text;
};

TEST(Bridge, EveryOtherCallGetsItsOneAnswer) {
  const Routed cases[] = {
      {"Scan_albums", "{}", false, "Command Scan_albums not found"},
      {"scan_albums ", "{}", false, "Command scan_albums  not found"},
      {"", "{}", false, "Command  not found"},
      {"scan_albums", "{", false, "Command scan_albums was called with a body that is not valid JSON"},
      {"scan_albums", "{} trailing", false, "Command scan_albums was called with a body that is not valid JSON"},
      {"plugin:os|hostname", "{}", false, "Command plugin:os|hostname not allowed by ACL"},
      {"plugin:window|close", "{}", false, "Command plugin:window|close not allowed by ACL"},
      {"plugin:dialog", "{}", false, "Command plugin:dialog not allowed by ACL"},
      {"plugin:dialog|open", "{}", true, "\"/chosen\""},
      {"plugin:dialog|save", "{}", false, "Command plugin:dialog|save not found"},
      {"plugin:os|platform", "{}", false, "Command plugin:os|platform not found"},  // no such service here
      {"plugin:dialog|message", "{}", false, "message dialog broke"},
      {"plugin:dialog|open", "[1", false, "Command plugin:dialog|open was called with a body that is not valid JSON"},
  };
  for (const auto& c : cases) {
    Fixture f;
    auto answers = f.call(make_call(c.name, std::string(c.body)));
    ASSERT_EQ(answers.size(), 1u) << c.name;
    EXPECT_EQ(answers[0].ok, c.ok) << c.name;
    EXPECT_EQ(answers[0].text, c.text) << c.name;
  }
}

TEST(Bridge, DeeplyNestedBodiesAreRefused) {
  auto nested = [](int depth) { return "{\"folder\":\"/x\",\"deep\":" + std::string(depth, '[') + std::string(depth, ']') + "}"; };
  Fixture f;
  auto refused = f.call(make_call("scan_albums", nested(100000)));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].text, too_deep_body_text("scan_albums"));
  EXPECT_TRUE(f.dispatched.empty());
  auto taken = f.call(make_call("scan_albums", nested(200)));
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_TRUE(taken[0].ok) << taken[0].text;
}

TEST(Bridge, MissingBodyIsRefusedLikeABadOne) {
  Fixture f;
  auto answers = f.call(make_call("scan_albums", std::nullopt));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].text, invalid_body_text("scan_albums"));
  EXPECT_TRUE(f.dispatched.empty());
}

TEST(Bridge, PluginCallsFromAnotherWindowOrARemotePageAreRefused) {
  for (const CallOrigin& origin : {CallOrigin{"other", true}, CallOrigin{"main", false}}) {
    Fixture f;
    auto answers = f.call(make_call("plugin:dialog|open"), origin);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, "Command plugin:dialog|open not allowed by ACL");
    EXPECT_TRUE(f.service.seen.empty()) << "the service never sees a refused call";
  }
}

TEST(Bridge, OneShotPassesOnlyTheFirstAnswer) {
  int calls = 0;
  Responder respond = one_shot([&](Answer) { ++calls; });
  respond(success_null());
  respond(failure("again"));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace velmora::shell
