#pragma once
// The front end's files, compiled into the program as Brotli streams, with the script hashes
// that the page's security policy admits. Constant data: safe to read from any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velmora::shell {

enum class HashKind { Script, Style };

// A policy hash source: "'sha256-" + Base64 digest + "'".
struct HashSource {
  HashKind kind;
  std::string_view text;
};

struct EmbeddedFile {
  std::string_view key;                  // request path with a leading "/"
  std::span<const uint8_t> compressed;   // one complete Brotli stream
};

// Hash sources that apply to one page only.
struct PageHashEntry {
  std::string_view page;
  std::span<const HashSource> hashes;
};

class EmbeddedFileTable {
 public:
  EmbeddedFileTable(std::span<const EmbeddedFile> files, std::span<const HashSource> global_script_hashes,
                    std::span<const PageHashEntry> page_hashes)
      : files_(files), global_(global_script_hashes), pages_(page_hashes) {}

  // The decompressed file for an exact key; nothing for an absent key or a stream that does
  // not decode to its end. Each call decodes anew into its own buffer.
  std::optional<std::vector<uint8_t>> get_file(std::string_view key) const;

  // The entries in table order, still compressed.
  std::span<const EmbeddedFile> list_files() const { return files_; }

  // The global hash sources, then the page's own ones when the page has an entry.
  std::vector<HashSource> page_script_hashes(std::string_view page) const;

 private:
  std::span<const EmbeddedFile> files_;
  std::span<const HashSource> global_;
  std::span<const PageHashEntry> pages_;
};

// The table built from the front end at build time (generated source).
EmbeddedFileTable builtin_embedded_files();

// Decodes one whole Brotli stream; nothing when it is damaged, cut short or followed by
// stray bytes.
std::optional<std::vector<uint8_t>> brotli_decode(std::span<const uint8_t> compressed);

}  // namespace velmora::shell
