#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reva::crypto {

std::string hex(std::string_view bytes);
std::string base64(std::string_view bytes);
std::optional<std::string> from_base64(std::string_view text);

/// 64 lower-case hex digits. Of a record's compact JSON text, this is its fingerprint.
std::string sha256_hex(std::string_view bytes);

/// A SHA-256 of bytes that come in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void add(std::string_view bytes);
  /// 64 lower-case hex digits; nothing may be added after.
  std::string hex();

 private:
  void* context_;
};

std::string random_bytes(std::size_t count);
/// Uniform in [0, 1).
double random_fraction();

/// A record identifier: the kind word, a hyphen and 128 random bits in hex.
std::string identifier(std::string_view kind);

}  // namespace reva::crypto
