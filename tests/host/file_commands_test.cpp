// read_bytes, write_bytes and debug_log on real files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "bounded_call.h"
#include "touch_watch.h"
#include "folder_snapshot.h"
#include "web_view_profile_places.h"
#include "working_folder.h"
#include "host/file_answer.h"
#include "host/file_commands.h"
#include "host_test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::call_host;
using testing::call_host_text;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

void expect_success(const Answer& answer, const std::string& json_text) {
  EXPECT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer_text(answer), json_text);
}

void expect_failure(const Answer& answer, const std::string& text) {
  EXPECT_FALSE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, text);
}

std::string all_byte_values() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

TEST(ReadBytes, AnswersTheWholeFileAsNumbers) {
  TempFolder dir;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "[]"},
      {std::string("\x00\x01\x09\x0a\x63\x64\xff", 7), "[0,1,9,10,99,100,255]"},
  };
  for (const auto& [content, json_text] : cases) {
    write_file(dir / "f.bin", content);
    expect_success(call_host("read_bytes", {{"path", dir / "f.bin"}}), json_text);
  }
}

TEST(ReadBytes, ReadsFilesLargerThanOneChunk) {
  TempFolder dir;
  std::string content;
  for (int i = 0; i < 300000; ++i) content.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
  write_file(dir / "big.webp", content);
  const Answer answer = call_host("read_bytes", {{"path", dir / "big.webp"}});
  ASSERT_TRUE(answer.ok) << answer.text.substr(0, 200);
  const Json bytes = Json::parse(answer_text(answer));
  ASSERT_EQ(bytes.size(), content.size());
  for (size_t i = 0; i < content.size(); ++i) {
    ASSERT_EQ(bytes[i].get<int>(), static_cast<unsigned char>(content[i])) << "byte " << i;
  }
}

TEST(ReadBytes, PutsTheCommandAndThePathAsReceivedBeforeTheSystemText) {
  TempFolder dir;
  fs::create_directory(dir / "sub");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {dir / "missing.bin", "No such file or directory (os error 2)"},
      {dir / "no-folder/x.bin", "No such file or directory (os error 2)"},
      {dir / "sub", "Is a directory (os error 21)"},
      {"", "No such file or directory (os error 2)"},
  };
  for (const auto& [path, system_text] : cases) {
    expect_failure(call_host("read_bytes", {{"path", path}}), "read " + path + ": " + system_text);
  }
}

TEST(WriteBytes, CreatesMissingFoldersAndTheFile) {
  TempFolder dir;
  const std::string path = dir / "reports/2024/event.pdf";
  const Json bytes = Json::array({37, 80, 68, 70, 0, 255});
  expect_success(call_host("write_bytes", {{"path", path}, {"bytes", bytes}}), "null");
  EXPECT_EQ(read_file(path), std::string("%PDF\x00\xff", 6));
}

TEST(WriteBytes, ReplacesTheWholeContentOfAnExistingFile) {
  TempFolder dir;
  const std::string path = dir / "report.csv";
  write_file(path, "a much longer earlier content\n");
  expect_success(call_host("write_bytes", {{"path", path}, {"bytes", Json::array({79, 75})}}), "null");
  EXPECT_EQ(read_file(path), "OK");
  expect_success(call_host("write_bytes", {{"path", path}, {"bytes", Json::array()}}), "null");
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(WriteBytes, RoundTripsEveryByteValueThroughReadBytes) {
  TempFolder dir;
  const std::string path = dir / "all.bin";
  const std::string content = all_byte_values();
  Json bytes = Json::array();
  for (unsigned char c : content) bytes.push_back(c);
  expect_success(call_host("write_bytes", {{"path", path}, {"bytes", bytes}}), "null");
  EXPECT_EQ(read_file(path), content);
  expect_success(call_host("read_bytes", {{"path", path}}), bytes.dump());
}

// The page's JSON may carry white space wherever the grammar allows it.
TEST(WriteBytes, TakesBodiesWithWhiteSpace) {
  TempFolder dir;
  const std::string path = dir / "spaced.bin";
  const std::string quoted = Json(path).dump();
  const std::vector<std::string> bodies = {
      R"({"path":)" + quoted + R"(,"bytes":[1, 2, 255]})",
      R"({"path":)" + quoted + ",\"bytes\":[1,\n2,\n255]}",
      "\r\n{ \"bytes\" :\t[ 1 ,2\t,\r\n 255 ] ,\n \"path\" : " + quoted + " }\n",
  };
  for (const std::string& body : bodies) {
    write_file(path, "old");
    expect_success(call_host_text("write_bytes", body), "null");
    EXPECT_EQ(read_file(path), "\x01\x02\xff") << body;
  }
  expect_failure(call_host_text("write_bytes", R"({"path":)" + quoted + R"(,"bytes":[1, 256]})"),
                 "invalid args `bytes` for command `write_bytes`: invalid value: integer `256`, expected u8");
  EXPECT_EQ(read_file(path), "\x01\x02\xff");
}

TEST(WriteBytes, FailuresNameThePathAndTheSystemError) {
  TempFolder dir;
  write_file(dir / "plain-file", "x");
  fs::create_directory(dir / "folder");
  const std::vector<std::pair<std::string, std::string>> cases = {
      // The parent cannot be made; the write's own error tells.
      {dir / "plain-file/inner.bin", "Not a directory (os error 20)"},
      {dir / "folder", "Is a directory (os error 21)"},
  };
  for (const auto& [path, system_text] : cases) {
    expect_failure(call_host("write_bytes", {{"path", path}, {"bytes", Json::array({1})}}),
                   "write " + path + ": " + system_text);
  }
  EXPECT_EQ(read_file(dir / "plain-file"), "x");
}

TEST(WriteBytes, ABadArgumentWritesNothing) {
  TempFolder dir;
  const std::string path = dir / "new/out.bin";
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json::array({1, 256}), "invalid value: integer `256`, expected u8"},
      {Json("AQID"), "invalid type: string \"AQID\", expected a sequence"},
      {Json(nullptr), "invalid type: null, expected a sequence"},
  };
  for (const auto& [bytes, reason] : cases) {
    expect_failure(call_host("write_bytes", {{"path", path}, {"bytes", bytes}}),
                   "invalid args `bytes` for command `write_bytes`: " + reason);
  }
  expect_failure(call_host("write_bytes", {{"path", path}}),
                 "invalid args `bytes` for command `write_bytes`: command write_bytes missing required key bytes");
  EXPECT_FALSE(fs::exists(dir / "new"));
}

TEST(DebugLog, AppendsOneLinePerCallInCallOrder) {
  TempFolder dir;
  const std::string folder = dir.path().string();
  expect_success(call_host("debug_log", {{"folder", folder}, {"line", "2024-05-01T10:00:00Z start"}}), "null");
  expect_success(call_host("debug_log", {{"folder", folder}, {"line", "2024-05-01T10:00:01Z Übertragung ✓"}}),
                 "null");
  EXPECT_EQ(read_file(dir / "brindle-debug.log"),
            "2024-05-01T10:00:00Z start\n2024-05-01T10:00:01Z Übertragung ✓\n");
}

TEST(DebugLog, KeepsWhatTheLogAlreadyHolds) {
  TempFolder dir;
  write_file(dir / "brindle-debug.log", "earlier run\n");
  expect_success(call_host("debug_log", {{"folder", dir.path().string() + "/"}, {"line", ""}}), "null");
  expect_success(call_host("debug_log", {{"folder", dir.path().string()}, {"line", "next"}}), "null");
  EXPECT_EQ(read_file(dir / "brindle-debug.log"), "earlier run\n\nnext\n");
}

TEST(DebugLog, NeverCreatesTheFolder) {
  TempFolder dir;
  write_file(dir / "a-file", "x");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {dir / "missing", "No such file or directory (os error 2)"},
      {dir / "missing/deeper", "No such file or directory (os error 2)"},
      {dir / "a-file", "Not a directory (os error 20)"},
      {"", "No such file or directory (os error 2)"},  // names no folder, not the working folder
  };
  const bool log_in_working_folder = fs::exists("brindle-debug.log");
  for (const auto& [folder, text] : cases) {
    expect_failure(call_host("debug_log", {{"folder", folder}, {"line", "x"}}), text);
  }
  EXPECT_EQ(fs::exists("brindle-debug.log"), log_in_working_folder);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_EQ(read_file(dir / "a-file"), "x");
}

TEST(DebugLog, ABadArgumentWritesNothing) {
  TempFolder dir;
  const Answer answer = call_host("debug_log", {{"folder", dir.path().string()}, {"line", 5}});
  expect_failure(answer, "invalid args `line` for command `debug_log`: invalid type: integer `5`, expected a string");
  expect_failure(call_host("debug_log", {{"folder", dir.path().string()}}),
                 "invalid args `line` for command `debug_log`: command debug_log missing required key line");
  EXPECT_FALSE(fs::exists(dir / "brindle-debug.log"));
}

using test_files::snapshot;

const std::string kNul(1, '\0');

TEST(ReadBytes, ReadsRegularFilesOnly) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero.webp");
  write_file(dir / "real.bin", "ok");
  fs::create_symlink(dir / "real.bin", dir / "link.bin");
  const struct {
    std::string path;
    bool ok;
    std::string answer;
  } cases[] = {
      {dir / "pipe", false, "read " + (dir / "pipe") + ": Not a regular file"},
      {dir / "zero.webp", false, "read " + (dir / "zero.webp") + ": Not a regular file"},
      {"/dev/null", false, "read /dev/null: Not a regular file"},
      {dir / "link.bin", true, "[111,107]"},  // a path the page chose: its links are followed
  };
  for (const auto& c : cases) {
    const Answer answer = call_host("read_bytes", {{"path", c.path}});
    EXPECT_EQ(answer.ok, c.ok) << c.path;
    EXPECT_EQ(answer_text(answer), c.answer) << c.path;
  }
}

// A file of `size` bytes that holds no data on disk: it reads as NUL bytes, "0," each.
void write_hole(const std::string& path, uint64_t size) {
  write_file(path, "");
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

// The answer is bounded as the file service's reads are: a file whose size already says its
// answer would pass the bound is refused without a byte read; one whose numbers carry it past
// is refused once they do; below the bound the whole file is answered.
TEST(ReadBytes, AnswersPastTheBoundAreRefused) {
  TempFolder dir;
  const size_t widest = (kMaxAnswerText - 1) / 4;  // "[255,...,255]" is 4 characters a byte and 1
  write_hole(dir / "half the bound", kMaxAnswerText / 2);  // at least "0," a byte: one past
  write_hole(dir / "three GiB", uint64_t{3} << 30);
  write_file(dir / "widest over", std::string(widest + 1, '\xFF'));
  write_file(dir / "widest under", std::string(widest, '\xFF'));
  const std::string too_large = ": " + answer_too_large_text(kMaxAnswerText);
  std::string widest_answer = "[";
  for (size_t i = 0; i < widest; ++i) widest_answer += "255,";
  widest_answer.back() = ']';
  const struct {
    std::string name;
    bool read;  // bytes of it were read
    bool ok;
  } cases[] = {
      {"half the bound", false, false},
      {"three GiB", false, false},
      {"widest over", true, false},
      {"widest under", true, true},
  };
  test_files::TouchWatch watch({dir.path().string()});
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    const Answer answer = call_host("read_bytes", {{"path", path}});
    EXPECT_EQ(answer.ok, c.ok) << c.name;
    if (c.ok) {
      EXPECT_TRUE(answer.text == widest_answer) << c.name << ": " << answer.text.size() << " characters";
    } else {
      EXPECT_EQ(answer.text, "read " + path + too_large) << c.name;
    }
    const std::vector<std::string> touched = watch.touched();
    EXPECT_NE(std::find(touched.begin(), touched.end(), path + ": opened"), touched.end()) << c.name;
    EXPECT_EQ(std::find(touched.begin(), touched.end(), path + ": read") != touched.end(), c.read) << c.name;
  }
}

// A FIFO, with or without its reader, and a device are never written: the commands answer at
// once, nothing reaches the FIFO, and nothing is made or changed beside it.
TEST(FileCommands, WritesRefuseFifosAndDevicesAtOnce) {
  TempFolder dir;
  for (const char* folder : {"lonely", "read", "null", "full"}) fs::create_directory(dir / folder);
  for (const char* fifo : {"pipe", "read pipe", "lonely/brindle-debug.log", "read/brindle-debug.log"}) {
    ASSERT_EQ(::mkfifo((dir / fifo).c_str(), 0600), 0) << fifo;
  }
  fs::create_symlink("/dev/null", dir / "to-null.csv");
  fs::create_symlink("/dev/null", dir / "null/brindle-debug.log");
  fs::create_symlink("/dev/full", dir / "full/brindle-debug.log");
  const test_files::FifoReader pipe_reader(dir / "read pipe"), log_reader(dir / "read/brindle-debug.log");
  ASSERT_TRUE(pipe_reader.open() && log_reader.open());

  const std::string refused = "Not a regular file";
  const struct {
    const char* command;
    Json args;
    std::string answer;
  } cases[] = {
      {"write_bytes", {{"path", dir / "pipe"}, {"bytes", {1, 2}}}, "write " + (dir / "pipe") + ": " + refused},
      {"write_bytes", {{"path", dir / "read pipe"}, {"bytes", {1, 2}}}, "write " + (dir / "read pipe") + ": " + refused},
      {"write_bytes", {{"path", dir / "to-null.csv"}, {"bytes", {1}}}, "write " + (dir / "to-null.csv") + ": " + refused},
      {"write_bytes", {{"path", "/dev/null"}, {"bytes", {1}}}, "write /dev/null: " + refused},
      {"write_bytes", {{"path", "/dev/zero"}, {"bytes", Json::array()}}, "write /dev/zero: " + refused},
      {"write_bytes", {{"path", "/dev/full"}, {"bytes", {1}}}, "write /dev/full: " + refused},
      {"debug_log", {{"folder", dir / "lonely"}, {"line", "x"}}, refused},
      {"debug_log", {{"folder", dir / "read"}, {"line", "x"}}, refused},
      {"debug_log", {{"folder", dir / "null"}, {"line", "x"}}, refused},
      {"debug_log", {{"folder", dir / "full"}, {"line", "x"}}, refused},
  };
  const auto before = snapshot(dir.path());
  for (const auto& c : cases) {
    const auto answer = test_files::call_within_deadline([&] { return call_host(c.command, c.args); },
                                                         {dir / "pipe", dir / "lonely/brindle-debug.log"});
    if (!answer) {
      ADD_FAILURE() << c.command << " " << c.args.dump() << ": blocked";
      continue;
    }
    expect_failure(*answer, c.answer);
  }
  EXPECT_EQ(pipe_reader.received(), "");
  EXPECT_EQ(log_reader.received(), "");
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(FileCommands, APathHoldingNulNamesNoFileAndTouchesNothing) {
  TempFolder dir;
  write_file(dir / "all.bin", "secret");
  fs::create_directory(dir / "dl4");
  const auto before = snapshot(dir.path());
  const std::string missing = "No such file or directory (os error 2)";
  const struct {
    const char* command;
    Json args;
    std::string answer;
  } cases[] = {
      {"read_bytes", {{"path", dir / "all.bin" + kNul + ".other"}}, "read " + (dir / "all.bin") + kNul + ".other: " + missing},
      {"write_bytes", {{"path", dir / "nul2.bin" + kNul + "x"}, {"bytes", {1}}}, "write " + (dir / "nul2.bin") + kNul + "x: " + missing},
      {"write_bytes", {{"path", dir / "nul.bin" + kNul + "/../../evil"}, {"bytes", {1}}},
       "write " + (dir / "nul.bin") + kNul + "/../../evil: " + missing},
      {"write_bytes", {{"path", dir / "all.bin" + kNul}, {"bytes", {1}}}, "write " + (dir / "all.bin") + kNul + ": " + missing},
      {"debug_log", {{"folder", dir / "dl4" + kNul}, {"line", "x"}}, missing},
  };
  for (const auto& c : cases) {
    const Answer answer = call_host(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command;
    EXPECT_EQ(answer.text, c.answer) << c.command;
  }
  EXPECT_EQ(snapshot(dir.path()), before);
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / "evil"));
}

TEST(WriteBytes, AFailedWriteLeavesNoFolderItMade) {
  TempFolder dir;
  fs::create_directory(dir / "x");
  const auto before = snapshot(dir.path());
  const struct {
    std::string path;
    std::string text;
  } cases[] = {
      {dir / "x/newdir/", "Is a directory (os error 21)"},
      {dir / "d1/d2/.", "Is a directory (os error 21)"},
      {dir / "d1/d2/", "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    const Answer answer = call_host("write_bytes", {{"path", c.path}, {"bytes", {1}}});
    EXPECT_FALSE(answer.ok) << c.path;
    EXPECT_EQ(answer.text, "write " + c.path + ": " + c.text);
    EXPECT_EQ(snapshot(dir.path()), before) << c.path;
  }
}

struct TempHolder {
  TempFolder tmp;
};

// The web view's profile in its two halves, denied, with files in both; beside them a data file,
// a folder outside with links into the profile (a folder link, a file link, a relative link into
// the cache half, a dangling link that names a profile file), and a link in the data folder that
// leads outside, to a folder that holds a decoy "webview" of its own.
struct ProfileFixture : TempHolder, test_files::ProfilePlaces {
  ProfileFixture() : ProfilePlaces(tmp.path()) {
    fs::create_directories(profile + "/localstorage");
    fs::create_directories(profile_cache + "/hsts-storage");
    fs::create_directories(outside + "/decoy/webview");
    fs::create_directories(outside + "/logs");
    write_file(profile + "/cookies.sqlite", "cookie");
    write_file(profile + "/localstorage/velmora.sqlite3", "stored");
    write_file(profile_cache + "/hsts-storage/HSTS.db", "hsts");
    write_file(data + "/notes.txt", "notes");
    write_file(outside + "/decoy/webview/cookies.sqlite", "decoy");
    fs::create_symlink(profile + "/cookies.sqlite", outside + "/to_cookies");
    fs::create_symlink(profile + "/injected.js", outside + "/dangling");
    fs::create_symlink(profile + "/injected.log", outside + "/logs/" + kDebugLogName);
    fs::create_directory_symlink(outside + "/decoy/sub", data + "/to_decoy");
    fs::create_directories(outside + "/decoy/sub");
  }
  Answer call(const std::string& command, const Json& args) const {
    return testing::call_host_denying(denied, command, args);
  }
};

// Every way into either half of the profile, for reading, writing and the log alike, gets the
// command's usual form with the refusal, and nothing is read, made or written there.
TEST(FileCommands, NeverReachTheWebViewProfile) {
  ProfileFixture f;
  const test_files::WorkingFolder cwd(f.outside);
  const std::string refused = std::string(kProfileRefusalText);
  const std::string into_profile[] = {
      f.profile + "/cookies.sqlite",
      f.profile + "/localstorage/velmora.sqlite3",
      f.profile_cache + "/hsts-storage/HSTS.db",
      f.profile + "/injected/evil.js",
      f.profile_cache + "/evil.bin",
      f.profile,
      f.data + "/logs/../webview/cookies.sqlite",
      f.cache + "/./webview/../webview/hsts-storage/HSTS.db",
      f.outside + "/to_profile/cookies.sqlite",
      f.outside + "/to_profile/injected/evil.js",
      f.outside + "/to_cookies",
      f.outside + "/rel_cache/hsts-storage/HSTS.db",
      f.outside + "/to_data/webview/localstorage/velmora.sqlite3",
      f.outside + "/dangling",
      "to_profile/cookies.sqlite",  // from the working folder
      "/proc/self/cwd/../data/webview/cookies.sqlite",
      // Through the profile and out again: which names it holds is never looked up.
      f.profile + "/localstorage/../../notes.txt",
      f.profile + "/nothing/../../notes.txt",
      f.profile + "/cookies.sqlite/../../notes.txt",
      f.outside + "/to_profile/../notes.txt",
  };
  const auto before = snapshot(f.root);
  for (const std::string& path : into_profile) {
    expect_failure(f.call("read_bytes", {{"path", path}}), "read " + path + ": " + refused);
    expect_failure(f.call("write_bytes", {{"path", path}, {"bytes", {1, 2}}}), "write " + path + ": " + refused);
  }
  // The log's folder, or the log in it, leads into the profile.
  for (const std::string& folder : {f.profile, f.profile_cache + "/hsts-storage", f.outside + "/to_profile",
                                    f.data + "/logs/../webview", f.outside + "/logs", f.profile + "/nothing/.."}) {
    expect_failure(f.call("debug_log", {{"folder", folder}, {"line", "x"}}), refused);
  }
  EXPECT_EQ(snapshot(f.root), before);
}

// Paths that stay outside the profile are taken as before, also where their text names it but
// a link leads elsewhere ("webview" after a link and "..": what is opened is the decoy).
TEST(FileCommands, PathsOutsideTheProfileAreTakenAsBefore) {
  ProfileFixture f;
  const test_files::WorkingFolder cwd(f.outside);
  const struct {
    std::string path;
    std::string answer;
  } reads[] = {
      {f.data + "/to_decoy/../webview/cookies.sqlite", "[100,101,99,111,121]"},
      {"decoy/webview/cookies.sqlite", "[100,101,99,111,121]"},
      {f.data + "/notes.txt", "[110,111,116,101,115]"},
      {f.outside + "/to_data/notes.txt", "[110,111,116,101,115]"},
      {f.data + "/webviewer/x", "read " + f.data + "/webviewer/x: No such file or directory (os error 2)"},
      {f.profile + "x", "read " + f.profile + "x: No such file or directory (os error 2)"},
  };
  for (const auto& c : reads) EXPECT_EQ(answer_text(f.call("read_bytes", {{"path", c.path}})), c.answer) << c.path;

  expect_success(f.call("write_bytes", {{"path", f.data + "/to_decoy/../webview/cookies.sqlite"}, {"bytes", {111, 107}}}),
                 "null");
  EXPECT_EQ(read_file(f.outside + "/decoy/webview/cookies.sqlite"), "ok");
  expect_success(f.call("write_bytes", {{"path", f.data + "/webviewer/new.bin"}, {"bytes", {1}}}), "null");
  expect_success(f.call("write_bytes", {{"path", f.cache + "/other.bin"}, {"bytes", {2}}}), "null");
  expect_success(f.call("write_bytes", {{"path", "made/here.bin"}, {"bytes", {3}}}), "null");
  EXPECT_EQ(read_file(f.data + "/webviewer/new.bin"), "\x01");
  EXPECT_EQ(read_file(f.cache + "/other.bin"), "\x02");
  EXPECT_EQ(read_file(f.outside + "/made/here.bin"), "\x03");
  // A dangling link outside the profile still creates what it names, as the system does.
  fs::create_symlink(f.outside + "/decoy/created.txt", f.outside + "/to_created");
  expect_success(f.call("write_bytes", {{"path", f.outside + "/to_created"}, {"bytes", {104, 105}}}), "null");
  EXPECT_EQ(read_file(f.outside + "/decoy/created.txt"), "hi");

  for (const std::string& folder : {f.data, f.outside + "/to_data", f.data + "/to_decoy/../webview", std::string("decoy")}) {
    expect_success(f.call("debug_log", {{"folder", folder}, {"line", "line"}}), "null");
  }
  EXPECT_EQ(read_file(f.data + "/brindle-debug.log"), "line\nline\n");
  EXPECT_EQ(read_file(f.outside + "/decoy/webview/brindle-debug.log"), "line\n");
  EXPECT_EQ(read_file(f.outside + "/decoy/brindle-debug.log"), "line\n");
  EXPECT_FALSE(fs::exists(f.profile + "/brindle-debug.log"));
}

}  // namespace
}  // namespace velmora
