#include "base/crypto.hpp"

#include <gmock/gmock.h>

namespace reva {
namespace {

TEST(Crypto, DigestsAndIdentifiersAreLowerCaseHex) {
  EXPECT_EQ(crypto::sha256_hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_THAT(crypto::identifier("study"), testing::MatchesRegex("study-[0-9a-f]{32}"));
  EXPECT_TRUE(crypto::is_identifier(crypto::identifier(".rendering"), ".rendering"));
  const std::string digits(32, 'a');
  for (const auto& other : {"study" + digits, "study-" + digits.substr(1), "study-" + digits + "a",
                            "study-" + std::string(32, 'A'), "studyx-" + digits, "-" + digits}) {
    EXPECT_FALSE(crypto::is_identifier(other, "study")) << other;
  }

  crypto::Sha256 pieces;
  for (const auto* piece : {"a", "", "bc"}) pieces.add(piece);
  EXPECT_EQ(pieces.hex(), crypto::sha256_hex("abc"));
}

TEST(Crypto, Base64KeepsEveryLengthAndRefusesDamage) {
  for (std::size_t length = 0; length < 5; ++length) {
    const std::string bytes(length, '\0');
    EXPECT_EQ(crypto::from_base64(crypto::base64(bytes)), bytes);
  }
  for (const auto* damaged : {"AAA", "A=AA", "====", "AA A"}) {
    EXPECT_EQ(crypto::from_base64(damaged), std::nullopt) << damaged;
  }
}

}  // namespace
}  // namespace reva
