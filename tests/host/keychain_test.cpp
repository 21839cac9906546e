// The credential commands against the desktop's real secret store (gnome-keyring under
// scripts/with-session), their limits, and the texts when the store cannot be reached.
#include "host/keychain.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host_test_support.h"

extern char** environ;

namespace velmora {
namespace {

using testing::call_host;

const char kAccessPrefix[] = "Couldn't access platform secure storage: ";
const char kUserLimit[] = "Attribute 'user' is longer than platform limit of 513 chars";
const char kSecretLimit[] = "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars";

std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Accounts of each test stay apart from every other test (and from a developer's own entries).
std::string test_account(const std::string& name) {
  return "velmora-test-" + std::to_string(getpid()) + "-" + name;
}

// An account of exactly `bytes` UTF-8 bytes: the test's prefix, then two-byte characters.
std::string account_of_bytes(size_t bytes) {
  std::string account = test_account("long-");
  if ((bytes - account.size()) % 2) account += "x";
  while (account.size() < bytes) account += "é";
  return account;
}

void expect_answer(const Answer& answer, bool ok, const std::string& text) {
  EXPECT_EQ(answer.ok, ok) << answer.text;
  EXPECT_EQ(answer.text, text);
}

Answer set(const std::string& account, const std::string& secret) {
  return call_host("keychain_set", {{"account", account}, {"secret", secret}});
}
Answer get(const std::string& account) { return call_host("keychain_get", {{"account", account}}); }
Answer remove(const std::string& account) { return call_host("keychain_delete", {{"account", account}}); }

// --- limits: checked before the store is asked, so they hold without a session bus ---

TEST(KeychainLimits, CountsUtf16CodeUnits) {
  const std::vector<std::pair<std::string, size_t>> cases = {
      {"", 0}, {"jwt", 3}, {"é", 1}, {"€", 1}, {"🔑", 2}, {"🔑 jwt ✓", 8}, {std::string("a\0b", 3), 3},
  };
  for (const auto& [text, units] : cases) EXPECT_EQ(utf16_length(text), units) << text;
}

TEST(KeychainLimits, SecretLimitIs1280Utf16CodeUnits) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {repeat("a", 1280), true},
      {repeat("a", 1281), false},
      {repeat("🔑", 640), true},          // 2560 UTF-8 bytes, 1280 units
      {repeat("🔑", 640) + "a", false},   // 1281 units
      {repeat("€", 1280), true},          // 3840 UTF-8 bytes but only 1280 units
      {repeat("€", 1281), false},
  };
  for (const auto& [secret, accepted] : cases) {
    const Status status = check_secret_limit(secret);
    EXPECT_EQ(status.ok(), accepted) << secret.size() << " bytes";
    if (!status) EXPECT_EQ(status.error(), kSecretLimit);
  }
}

TEST(KeychainLimits, An514ByteAccountIsRefusedByAllThreeCommands) {
  const std::string account = account_of_bytes(514);
  ASSERT_EQ(account.size(), 514u);
  ASSERT_LT(utf16_length(account), 513u) << "the limit counts bytes, not characters";
  expect_answer(set(account, "s"), false, kUserLimit);
  expect_answer(get(account), false, kUserLimit);
  expect_answer(remove(account), false, kUserLimit);
  // The account is checked before the secret.
  expect_answer(set(account, repeat("a", 1281)), false, kUserLimit);
}

TEST(KeychainArguments, AreReadInOrder) {
  expect_answer(call_host("keychain_set", {{"secret", "s"}}), false,
                "invalid args `account` for command `keychain_set`: command keychain_set missing required key account");
  expect_answer(call_host("keychain_set", {{"account", "jwt"}, {"secret", 1}}), false,
                "invalid args `secret` for command `keychain_set`: invalid type: integer `1`, expected a string");
  expect_answer(call_host("keychain_get", Json::array({"jwt"})), false,
                "invalid args `account` for command `keychain_get`: command keychain_get missing required key account");
}

// --- the real store ---

class KeychainStore : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == '\0')
      GTEST_SKIP() << "no session bus: run under scripts/with-session to test the secret store";
  }
  void TearDown() override {
    for (const std::string& account : used_) remove(account);
  }
  std::string account(const std::string& name) {
    used_.push_back(test_account(name));
    return used_.back();
  }
  std::string use(std::string account) {
    used_.push_back(account);
    return account;
  }

 private:
  std::vector<std::string> used_;
};

TEST_F(KeychainStore, AMissingEntryIsNull) {
  const std::string jwt = account("never-set");
  expect_answer(get(jwt), true, "null");
  expect_answer(remove(jwt), true, "null");
}

TEST_F(KeychainStore, RoundTripsTextExactly) {
  const std::string jwt = account("round-trip");
  const std::vector<std::string> secrets = {
      "🔑 jwt ✓",
      "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig",
      "quote \" backslash \\ newline \n tab \t control \x01 end",
      std::string("nul\0inside", 10),
      "",
  };
  for (const std::string& secret : secrets) {
    expect_answer(set(jwt, secret), true, "null");
    const Answer answer = get(jwt);
    ASSERT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ(Json::parse(answer.text), Json(secret)) << answer.text;
  }
}

TEST_F(KeychainStore, SetReplacesAndDeleteRemoves) {
  const std::string jwt = account("replace");
  const std::string other = account("replace-other");
  expect_answer(set(jwt, "first"), true, "null");
  expect_answer(set(other, "kept"), true, "null");
  expect_answer(set(jwt, "second"), true, "null");
  expect_answer(get(jwt), true, "\"second\"");
  expect_answer(remove(jwt), true, "null");
  expect_answer(get(jwt), true, "null");
  expect_answer(remove(jwt), true, "null");
  expect_answer(get(other), true, "\"kept\"");
}

TEST_F(KeychainStore, TakesSecretsUpTo1280Utf16CodeUnits) {
  const std::string jwt = account("secret-limit");
  const std::string largest = repeat("🔑", 639) + "ab";  // 1280 units
  expect_answer(set(jwt, largest), true, "null");
  expect_answer(get(jwt), true, Json(largest).dump());
  // One unit more is refused and leaves the stored entry as it was.
  expect_answer(set(jwt, repeat("🔑", 640) + "a"), false, kSecretLimit);
  expect_answer(set(jwt, repeat("a", 1281)), false, kSecretLimit);
  expect_answer(get(jwt), true, Json(largest).dump());
}

TEST_F(KeychainStore, A513ByteAccountWorksForAllThreeCommands) {
  const std::string longest = use(account_of_bytes(513));
  ASSERT_EQ(longest.size(), 513u);
  expect_answer(set(longest, "s"), true, "null");
  expect_answer(get(longest), true, "\"s\"");
  expect_answer(remove(longest), true, "null");
  expect_answer(get(longest), true, "null");
}

// The store keeps accounts as C strings: one holding a NUL would be cut there and name the
// entry of the account before it. All three commands refuse it and leave that entry as it was.
TEST_F(KeychainStore, AnAccountHoldingNulIsRefusedAndTouchesNoEntry) {
  const std::string jwt = account("jwt");
  const std::string nul(1, '\0');
  const std::string refusal = "Platform secure storage failure: the account holds a NUL character";
  const std::vector<std::pair<std::string, Json>> cases = {
      {"keychain_set", {{"account", jwt + nul + "x"}, {"secret", "other"}}},
      {"keychain_set", {{"account", jwt + nul}, {"secret", "other"}}},
      {"keychain_get", {{"account", jwt + nul + "x"}}},
      {"keychain_delete", {{"account", jwt + nul + "y"}}},
      {"keychain_delete", {{"account", jwt + nul}}},
  };
  for (const auto& [command, args] : cases) {
    SCOPED_TRACE(command + " " + args.dump());
    expect_answer(set(jwt, "token"), true, "null");
    expect_answer(call_host(command, args), false, refusal);
    expect_answer(get(jwt), true, "\"token\"");
  }
  // The account limit is still checked first.
  expect_answer(set(account_of_bytes(513) + nul, "s"), false, kUserLimit);
}

TEST_F(KeychainStore, ASecretThatIsNotUtf8IsRefused) {
  const std::string jwt = account("not-utf8");
  // Written by another client under the same attributes, with another schema name.
  static const SecretSchema other_client = [] {
    SecretSchema s{};
    s.name = "org.example.OtherClient";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  const char raw[] = {'j', 'w', static_cast<char>(0xFF), static_cast<char>(0xFE), 't'};
  SecretValue* value = secret_value_new(raw, sizeof raw, "application/octet-stream");
  GError* e = nullptr;
  const gboolean stored = secret_password_store_binary_sync(&other_client, SECRET_COLLECTION_DEFAULT, "raw bytes",
                                                            value, nullptr, &e, "service", "brindle-desktop",
                                                            "account", jwt.c_str(), nullptr);
  secret_value_unref(value);
  ASSERT_TRUE(stored) << (e ? e->message : "");
  expect_answer(get(jwt), false, "Data is not UTF-8 encoded");
  expect_answer(remove(jwt), true, "null");
  expect_answer(get(jwt), true, "null");
}

TEST_F(KeychainStore, ItemsCarryTheServiceTheAccountAndTheLabel) {
  const std::string jwt = account("item-form");
  expect_answer(set(jwt, "token"), true, "null");
  GError* e = nullptr;
  GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  g_hash_table_insert(attributes, g_strdup("service"), g_strdup("brindle-desktop"));
  g_hash_table_insert(attributes, g_strdup("account"), g_strdup(jwt.c_str()));
  GList* items = secret_password_searchv_sync(nullptr, attributes, SECRET_SEARCH_ALL, nullptr, &e);
  g_hash_table_unref(attributes);
  ASSERT_EQ(e, nullptr) << e->message;
  ASSERT_EQ(g_list_length(items), 1u);
  auto* item = static_cast<SecretRetrievable*>(items->data);
  gchar* label = secret_retrievable_get_label(item);
  EXPECT_STREQ(label, (jwt + ".brindle-desktop").c_str());
  g_free(label);
  g_list_free_full(items, g_object_unref);
}

// --- no store to reach: a child process, so the library starts without any cached state ---

struct ChildRun {
  const char* command;
  const char* args;
};
const std::vector<ChildRun> kCredentialCalls = {
    {"keychain_set", R"({"account":"jwt","secret":"s"})"},
    {"keychain_get", R"({"account":"jwt"})"},
    {"keychain_delete", R"({"account":"jwt"})"},
};

TEST(KeychainUnreachable, NoSessionBus) {
  if (testing::invoke_tool().empty()) GTEST_SKIP() << "the test tool velmora-invoke was not found (set VELMORA_INVOKE)";
  testing::TempFolder dir;
  const std::string address = "unix:path=" + (dir / "no-bus-here");
  for (const ChildRun& run : kCredentialCalls) {
    const auto result = testing::run_invoke(run.command, run.args, {{"DBUS_SESSION_BUS_ADDRESS", address}});
    EXPECT_EQ(result.exit_code, 1) << run.command;
    EXPECT_EQ(result.out, std::string(kAccessPrefix) + "Could not connect: No such file or directory") << run.command;
  }
}

// A bus of our own on which nobody provides the secret service and nothing can be started.
class BareBus {
 public:
  explicit BareBus(const testing::TempFolder& dir) {
    const std::string config = dir / "bus.conf";
    socket_ = dir / "bus.socket";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:path=" << socket_
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\""
                             " eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
    std::string program = "dbus-daemon", flag = "--config-file=" + config, nofork = "--nofork";
    char* argv[] = {program.data(), flag.data(), nofork.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "dbus-daemon", &quiet, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&quiet);
    for (int i = 0; pid_ && i < 200 && !std::filesystem::exists(socket_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ~BareBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return pid_ > 0 && std::filesystem::exists(socket_); }
  std::string address() const { return "unix:path=" + socket_; }

 private:
  pid_t pid_ = 0;
  std::string socket_;
};

TEST(KeychainUnreachable, NoSecretServiceOnTheBus) {
  if (testing::invoke_tool().empty()) GTEST_SKIP() << "the test tool velmora-invoke was not found (set VELMORA_INVOKE)";
  testing::TempFolder dir;
  BareBus bus(dir);
  ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
  for (const ChildRun& run : kCredentialCalls) {
    const auto result = testing::run_invoke(run.command, run.args, {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    EXPECT_EQ(result.exit_code, 1) << run.command;
    EXPECT_EQ(result.out.rfind(kAccessPrefix, 0), 0u) << result.out;
    EXPECT_NE(result.out.find("org.freedesktop.secrets"), std::string::npos) << result.out;
  }
}

// A store that keeps the entry locked and cannot ask for the password (no display for its
// prompt): the entry is neither "none" for reading nor gone after deleting. Its own bus and
// keyring, so the other store tests keep theirs unlocked.
TEST(KeychainLocked, ALockedEntryIsAFailureNotNull) {
  if (testing::invoke_tool().empty()) GTEST_SKIP() << "the test tool velmora-invoke was not found (set VELMORA_INVOKE)";
  if (std::system("command -v dbus-run-session gnome-keyring-daemon gdbus >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs dbus-run-session, gnome-keyring-daemon and gdbus";
  testing::TempFolder dir;
  const std::string script = dir / "locked.sh";
  std::ofstream(script) << R"(set -u
export XDG_DATA_HOME="$1/data" XDG_RUNTIME_DIR="$1/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
printf '\n' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
for i in $(seq 1 100); do
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true && break
  sleep 0.05
done
run() { out=$("$2" "$3" "$4" 2>/dev/null); status=$?; echo "$out [$status]"; }
run x "$2" keychain_set '{"account":"locked-jwt","secret":"token"}'
collection=$(gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
  --method org.freedesktop.Secret.Service.ReadAlias default | sed "s/.*'\(.*\)'.*/\1/")
gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
  --method org.freedesktop.Secret.Service.Lock "[objectpath '$collection']" >/dev/null
run x "$2" keychain_get '{"account":"locked-jwt"}'
run x "$2" keychain_delete '{"account":"locked-jwt"}'
run x "$2" keychain_get '{"account":"never-set"}'
gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
  --method org.freedesktop.Secret.Service.SearchItems "{'account': 'locked-jwt'}" | grep -c "$collection/" 
kill $keyring; wait $keyring 2>/dev/null
)";
  // A bus that starts nothing on demand: no prompter can appear to unlock the entry.
  const std::string config = dir / "bus.conf";
  std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << dir.path().string()
                        << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\""
                           " eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
  const std::string command = "timeout 60 dbus-run-session --config-file=" + config + " -- sh " + script + " " +
                              dir.path().string() + " " + testing::invoke_tool() + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  const std::string locked = std::string("Platform secure storage failure: the secret collection is locked");
  EXPECT_EQ(out, "null [0]\n" + locked + " [1]\n" + locked + " [1]\nnull [0]\n1\n");
}

}  // namespace
}  // namespace velmora
