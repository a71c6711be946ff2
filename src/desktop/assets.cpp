/*
 * Finds the interface's files in a pack held in memory. The constructor walks the pack once and
 * indexes each path to its compressed bytes, which are not copied. `find` turns an address into a
 * name, decompresses that entry anew on each call and adds the content policy to HTML.
 */
#include "desktop/assets.hpp"

#include <memory>

#include <brotli/decode.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "desktop/page_policy.hpp"
#include "platform/memory.hpp"
#include "system/url.hpp"

namespace reva::desktop {
namespace {

constexpr std::pair<std::string_view, std::string_view> media_types[] = {
    {".html", "text/html"}, {".js", "text/javascript"},    {".css", "text/css"},
    {".txt", "text/plain"}, {".json", "application/json"}, {".md", "text/markdown"},
    {".png", "image/png"},  {".jpg", "image/jpeg"},        {".svg", "image/svg+xml"},
    {".woff", "font/woff"}, {".woff2", "font/woff2"},      {".wav", "audio/wav"},
    {".mp3", "audio/mpeg"}, {".mp4", "video/mp4"},         {".wasm", "application/wasm"}};

std::string decompress(std::string_view compressed) {
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder{
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance};
  auto* input = reinterpret_cast<const std::uint8_t*>(compressed.data());
  std::size_t input_left = compressed.size();
  std::string content;
  while (!BrotliDecoderIsFinished(decoder.get())) {
    // Zero tells the first call that there is no output buffer, so the decoder keeps its output,
    // and tells the second to hand over as much as it has.
    std::size_t size = 0;
    const auto step =
        BrotliDecoderDecompressStream(decoder.get(), &input_left, &input, &size, nullptr, nullptr);
    const auto* output = BrotliDecoderTakeOutput(decoder.get(), &size);
    // Data cut short yields neither output nor success, and without this test the loop would never
    // end.
    if (size == 0 && step != BROTLI_DECODER_RESULT_SUCCESS) {
      throw std::logic_error("an embedded asset is damaged");
    }
    content.append(reinterpret_cast<const char*>(output), size);
  }
  return content;
}

}  // namespace

bool is_own_page(std::string_view url) {
  const auto path = text::strip_prefix(url, page_origin);
  return path && (path->empty() || path->starts_with('/'));
}

std::string_view media_type(std::string_view name) {
  for (const auto& [ending, type] : media_types) {
    if (name.ends_with(ending)) return type;
  }
  return "application/octet-stream";
}

Assets::Assets(std::string_view pack, std::string policy)
    : pack_(pack), policy_(std::move(policy)) {
  // An entry is its size, a space, its path and a line break, then that many bytes: "5 /a.js", the
  // break, and five bytes. A malformed head makes `value` throw.
  while (!pack.empty()) {
    const auto [head, rest] = text::split_once(pack, "\n").value();
    const auto [digits, path] = text::split_once(head, " ").value();
    const auto size = text::parse<std::size_t>(digits).value();
    compressed_[path] = rest.substr(0, size);
    pack = rest.substr(size);
  }
}

Asset Assets::find(std::string_view url) const {
  url = text::strip_prefix(url, page_origin).value_or(url);
  // The query and fragment are cut off before decoding, so an encoded "%3F" stays part of the
  // name.
  const auto path = http::percent_decode(url.substr(0, url.find_first_of("?#")));
  // For "/about" this tries "/about", "/about.html" and "/index.html". The media type comes from
  // the name that was found, not the one asked for.
  for (const auto& name : {path, path + ".html", std::string{"/index.html"}}) {
    if (const auto found = compressed_.find(name); found != compressed_.end()) {
      Asset asset{decompress(found->second), media_type(name)};
      if (asset.type == "text/html" && !policy_.empty()) {
        asset.content = with_policy(asset.content, policy_);
      }
      return asset;
    }
  }
  throw Refusal("asset not found: {}", text::quoted(path));
}

void Assets::release_memory() const { platform::release_program_pages(pack_); }

}  // namespace reva::desktop
