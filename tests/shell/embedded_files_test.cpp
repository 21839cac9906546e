// The front end as compiled into the program, compared with the files the front-end build wrote.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/embedded_files.h"
#include "shell_test_support.h"

namespace velmora::shell {
namespace {

std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Turns bytes into a policy hash source: the SHA-256 digest, base64-encoded and wrapped as
// 'sha256-…'; 32 digest bytes give 44 base64 characters, plus 9 for the prefix and quotes, which
// is the 53 checked below.
std::string sha256_source(const std::vector<uint8_t>& bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, bytes.data(), static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest, length);
  std::string source = std::string("'sha256-") + base64 + "'";
  g_free(base64);
  return source;
}

// Returns the key of the first listed file under /assets/ with that extension, or an empty string
// when none matches.
std::string key_with_extension(const EmbeddedFileTable& table, std::string_view extension) {
  for (const auto& file : table.list_files()) {
    if (file.key.starts_with("/assets/") && file.key.ends_with(extension)) return std::string(file.key);
  }
  return {};
}

TEST(EmbeddedFiles, ListsStylesheetPageScriptInThatOrder) {
  const EmbeddedFileTable table = builtin_embedded_files();
  const auto files = table.list_files();
  // Exactly three files, in the order stylesheet, page, script.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_TRUE(files[0].key.starts_with("/assets/") && files[0].key.ends_with(".css")) << files[0].key;
  EXPECT_EQ(files[1].key, "/index.html");
  EXPECT_TRUE(files[2].key.starts_with("/assets/") && files[2].key.ends_with(".js")) << files[2].key;
  for (const auto& file : files) {
    const auto plain = table.get_file(file.key);
    ASSERT_TRUE(plain) << file.key;
    // A stored stream strictly smaller than its decoded bytes shows each entry is kept compressed.
    EXPECT_LT(file.compressed.size(), plain->size()) << file.key << " is stored compressed";
  }
}

TEST(EmbeddedFiles, EveryFileDecodesToWhatTheFrontEndBuildWrote) {
  const EmbeddedFileTable table = builtin_embedded_files();
  for (const auto& file : table.list_files()) {
    const auto plain = table.get_file(file.key);
    ASSERT_TRUE(plain) << file.key;
    // The key starts with "/", so appending it to the build's output folder gives the path of the
    // file the build wrote.
    EXPECT_EQ(as_text(*plain), testing::read_file(std::string(VELMORA_WEB_OUT_DIR) + std::string(file.key)))
        << file.key;
  }
}

TEST(EmbeddedFiles, PageNamesTheOtherTwoFilesByTheirKeys) {
  const EmbeddedFileTable table = builtin_embedded_files();
  const std::string page = as_text(*table.get_file("/index.html"));
  // The page must refer to the script and the stylesheet by their exact keys, so a renamed asset
  // breaks this check.
  EXPECT_NE(page.find("src=\"" + key_with_extension(table, ".js") + "\""), std::string::npos) << page;
  EXPECT_NE(page.find("href=\"" + key_with_extension(table, ".css") + "\""), std::string::npos) << page;
  EXPECT_NE(page.find("<title>Brindle Desktop</title>"), std::string::npos);
  EXPECT_NE(page.find("<div id=\"root\"></div>"), std::string::npos);
}

TEST(EmbeddedFiles, KeysMatchExactly) {
  const EmbeddedFileTable table = builtin_embedded_files();
  const std::string script = key_with_extension(table, ".js");
  // Near misses: no leading slash, other letter case, a trailing space, an unknown asset, the bare
  // folder, the script key without its slash, the empty string and the root; none may match.
  for (const std::string& key : {std::string("index.html"), std::string("/INDEX.HTML"), std::string("/index.html "),
                                 std::string("/assets/other.js"), std::string("/assets/"), script.substr(1),
                                 std::string(""), std::string("/")}) {
    EXPECT_FALSE(table.get_file(key)) << "key \"" << key << "\"";
  }
}

TEST(EmbeddedFiles, EveryPageGetsTheOneScriptHashOfTheScript) {
  const EmbeddedFileTable table = builtin_embedded_files();
  const auto script = table.get_file(key_with_extension(table, ".js"));
  ASSERT_TRUE(script);
  const std::string expected = sha256_source(*script);
  ASSERT_EQ(expected.size(), 53u);
  // The index page, an unknown page and an empty name all get the same single script hash.
  for (const char* page : {"/index.html", "/other.html", ""}) {
    const auto hashes = table.page_script_hashes(page);
    ASSERT_EQ(hashes.size(), 1u) << page;
    EXPECT_EQ(hashes[0].kind, HashKind::Script);
    EXPECT_EQ(hashes[0].text, expected) << page;
  }
}

TEST(EmbeddedFiles, PageHashesComeAfterTheGlobalOnes) {
  const HashSource global[] = {{HashKind::Script, "'sha256-global'"}};
  const HashSource own[] = {{HashKind::Style, "'sha256-own'"}};
  const PageHashEntry pages[] = {{"/index.html", own}};
  // A table with no files, one global hash and one page entry for /index.html.
  const EmbeddedFileTable table({}, global, pages);
  const auto hashes = table.page_script_hashes("/index.html");
  ASSERT_EQ(hashes.size(), 2u);
  // The global hash comes first and the page's own hash after it.
  EXPECT_EQ(hashes[0].text, "'sha256-global'");
  EXPECT_EQ(hashes[1].text, "'sha256-own'");
  // A page without its own entry gets the global hash alone.
  EXPECT_EQ(table.page_script_hashes("/else.html").size(), 1u);
}

// A damaged copy of a real stream is treated as an absent file.
TEST(EmbeddedFiles, DamagedStreamGivesNothing) {
  const EmbeddedFileTable real = builtin_embedded_files();
  // The third listed file, the script, supplies a valid compressed stream to damage.
  const auto original = real.list_files()[2].compressed;
  const std::vector<uint8_t> whole(original.begin(), original.end());

  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Damage> cases;
  cases.push_back({"cut in half", std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2))});
  cases.push_back({"last byte missing", std::vector<uint8_t>(whole.begin(), whole.end() - 1)});
  auto trailing = whole;
  trailing.push_back(0x42);
  cases.push_back({"stray byte after the stream", trailing});
  auto flipped = whole;
  flipped[0] ^= 0xff;
  cases.push_back({"header byte changed", flipped});
  cases.push_back({"empty", {}});
  // Five bytes of plain text that were never compressed.
  cases.push_back({"not brotli", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}});

  for (const auto& c : cases) {
    const EmbeddedFile files[] = {{"/index.html", c.bytes}, {"/intact.js", original}};
    // Each damaged stream shares a fresh table with an intact one, so the test also shows that one
    // bad entry does not spoil the other.
    const EmbeddedFileTable table(files, {}, {});
    EXPECT_FALSE(table.get_file("/index.html")) << c.what;
    EXPECT_TRUE(table.get_file("/intact.js")) << "the other entry still decodes (" << c.what << ")";
  }
}

TEST(EmbeddedFiles, EachCallDecodesIntoItsOwnBuffer) {
  const EmbeddedFileTable table = builtin_embedded_files();
  auto first = table.get_file("/index.html");
  ASSERT_TRUE(first && !first->empty());
  (*first)[0] = 'X';
  EXPECT_EQ(table.get_file("/index.html")->at(0), '<');
}

}  // namespace
}  // namespace velmora::shell
