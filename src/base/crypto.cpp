#include "base/crypto.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <fmt/core.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "base/unicode.hpp"

namespace reva::crypto {
namespace {

/// 128 random bits.
constexpr std::size_t identifier_bytes = 16;

const unsigned char* raw(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

unsigned char* room(std::string& bytes) { return reinterpret_cast<unsigned char*>(bytes.data()); }

}  // namespace

std::string hex(std::string_view bytes) {
  constexpr std::string_view digits = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : bytes) text += {digits[byte >> 4], digits[byte & 0xF]};
  return text;
}

std::string base64(std::string_view bytes) {
  std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
  text.resize(EVP_EncodeBlock(room(text), raw(bytes), static_cast<int>(bytes.size())));
  return text;
}

std::optional<std::string> from_base64(std::string_view text) {
  const auto digits = text.substr(0, text.find_last_not_of('=') + 1);
  const auto padding = text.size() - digits.size();
  const auto is_digit = [](char c) { return ascii::is_alnum(c) || c == '+' || c == '/'; };
  if (text.size() % 4 != 0 || padding > 2 || !std::ranges::all_of(digits, is_digit)) {
    return std::nullopt;
  }
  std::string bytes(text.size() / 4 * 3, '\0');
  if (EVP_DecodeBlock(room(bytes), raw(text), static_cast<int>(text.size())) < 0) {
    return std::nullopt;
  }
  bytes.resize(bytes.size() - padding);
  return bytes;
}

std::string sha256_hex(std::string_view bytes) {
  std::string digest(SHA256_DIGEST_LENGTH, '\0');
  SHA256(raw(bytes), bytes.size(), room(digest));
  return hex(digest);
}

namespace {

/// A digest context of OpenSSL's, for the kind it was started with.
struct Context {
  explicit Context(const EVP_MD* kind) {
    if (context == nullptr || EVP_DigestInit_ex(context, kind, nullptr) != 1) {
      throw std::runtime_error("the digest could not be started");
    }
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context() { EVP_MD_CTX_free(context); }

  void add(std::string_view bytes) { EVP_DigestUpdate(context, bytes.data(), bytes.size()); }
  std::string finish(std::size_t length) {
    std::string digest(length, '\0');
    EVP_DigestFinal_ex(context, room(digest), nullptr);
    return digest;
  }

  EVP_MD_CTX* context = EVP_MD_CTX_new();
};

}  // namespace

struct Sha256::State : Context {
  State() : Context(EVP_sha256()) {}
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;
void Sha256::add(std::string_view bytes) { state_->add(bytes); }
std::string Sha256::hex() { return crypto::hex(state_->finish(SHA256_DIGEST_LENGTH)); }

struct Sha512::State : Context {
  State() : Context(EVP_sha512()) {}
};

Sha512::Sha512() : state_(std::make_unique<State>()) {}
Sha512::~Sha512() = default;
void Sha512::add(std::string_view bytes) { state_->add(bytes); }
std::string Sha512::bytes() { return state_->finish(SHA512_DIGEST_LENGTH); }

std::string random_bytes(std::size_t count) {
  std::string bytes(count, '\0');
  if (RAND_bytes(room(bytes), static_cast<int>(count)) != 1) {
    throw std::runtime_error("the system gave no random numbers");
  }
  return bytes;
}

double random_fraction() {
  constexpr int mantissa_bits = 53;
  std::uint64_t bits = 0;
  std::memcpy(&bits, random_bytes(sizeof bits).data(), sizeof bits);
  return std::ldexp(static_cast<double>(bits >> (64 - mantissa_bits)), -mantissa_bits);
}

std::string identifier(std::string_view kind) {
  return fmt::format("{}-{}", kind, hex(random_bytes(identifier_bytes)));
}

bool is_identifier(std::string_view text, std::string_view kind) {
  return text.size() > kind.size() && text.starts_with(kind) && text[kind.size()] == '-' &&
         is_hex(text.substr(kind.size() + 1), identifier_bytes);
}

bool is_hex(std::string_view text, std::size_t count) {
  return text.size() == 2 * count && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace reva::crypto
