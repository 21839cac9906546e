#include "shell/embedded_files.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace velmora::shell {

std::optional<std::vector<uint8_t>> brotli_decode(std::span<const uint8_t> compressed) {
  constexpr size_t kChunk = 4096;
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;

  std::vector<uint8_t> out;
  out.reserve(compressed.size());
  std::array<uint8_t, kChunk> window{};
  size_t consumed = 0;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  while (result != BROTLI_DECODER_RESULT_SUCCESS) {
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && consumed == compressed.size()) return std::nullopt;

    const size_t offered = std::min(kChunk, compressed.size() - consumed);
    size_t available_in = offered;
    const uint8_t* next_in = compressed.data() + consumed;
    size_t available_out = window.size();
    uint8_t* next_out = window.data();
    result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    consumed += offered - available_in;
    out.insert(out.end(), window.data(), next_out);
  }
  // A stream that ends before its bytes do is not the file we stored.
  if (consumed != compressed.size()) return std::nullopt;
  return out;
}

std::optional<std::vector<uint8_t>> EmbeddedFileTable::get_file(std::string_view key) const {
  auto it = std::find_if(files_.begin(), files_.end(), [&](const EmbeddedFile& f) { return f.key == key; });
  if (it == files_.end()) return std::nullopt;
  return brotli_decode(it->compressed);
}

std::vector<HashSource> EmbeddedFileTable::page_script_hashes(std::string_view page) const {
  std::vector<HashSource> hashes(global_.begin(), global_.end());
  auto it = std::find_if(pages_.begin(), pages_.end(), [&](const PageHashEntry& p) { return p.page == page; });
  if (it != pages_.end()) hashes.insert(hashes.end(), it->hashes.begin(), it->hashes.end());
  return hashes;
}

}  // namespace velmora::shell
