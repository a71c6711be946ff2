#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace reva::crypto {

std::string hex(std::string_view bytes);
std::string base64(std::string_view bytes);
std::optional<std::string> from_base64(std::string_view text);

/// 64 lower-case hex digits. Of a record's compact JSON text, this is its fingerprint.
std::string sha256_hex(std::string_view bytes);

/// The same digest, taken piece by piece of bytes too many to hold at once.
class Sha256 {
 public:
  Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  ~Sha256();

  void add(std::string_view bytes);
  /// 64 lower-case hex digits, of all that was added.
  std::string hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// SHA-512 taken piece by piece, as package registries publish it.
class Sha512 {
 public:
  Sha512();
  Sha512(const Sha512&) = delete;
  Sha512& operator=(const Sha512&) = delete;
  ~Sha512();

  void add(std::string_view bytes);
  /// The 64 bytes of the digest, of all that was added.
  std::string bytes();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string random_bytes(std::size_t count);
/// Uniform in [0, 1).
double random_fraction();

/// A record identifier: the kind word, a hyphen and 128 random bits in hex.
std::string identifier(std::string_view kind);
/// Whether `text` is one that `identifier(kind)` gives.
bool is_identifier(std::string_view text, std::string_view kind);
/// Whether `text` is `count` bytes as `hex` writes them.
bool is_hex(std::string_view text, std::size_t count);

}  // namespace reva::crypto
