/*
 * Finds, downloads and installs a newer release. The manifest yields a Release, the download
 * fetches the bytes it names, and the last step checks their signature before they are written to
 * the program file. The downloaded bytes come back unchecked, so they must go through
 * verify_and_install together with the same Release. What does not pass a check is thrown as a
 * Refusal.
 */
#include "shell/updater/release.hpp"

#include <memory>

#include <openssl/evp.h>
#include <sys/utsname.h>

#include "base/crypto.hpp"
#include "base/error.hpp"
#include "base/json.hpp"
#include "base/product.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "system/services.hpp"

namespace reva::updater {
namespace {

constexpr std::string_view manifest_path = "/vellacord/desktop/latest.json";
constexpr std::size_t max_manifest_bytes = 1 << 20;
// This is 512 MiB, which bounds memory too, since the program is held whole until it is checked.
constexpr std::size_t max_program_bytes = 512 << 20;
constexpr std::chrono::minutes download_time_limit{30};

/// A key's line holds "Ed", an id of 8 bytes and then the key.
constexpr std::size_t key_offset_bytes = 10;
constexpr std::size_t key_bytes = 32;

struct Download {
  std::string url;
  std::string signature;
};
BOOST_DESCRIBE_STRUCT(Download, (), (url, signature))

struct Manifest {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> date;
  std::map<std::string, Download> platforms;
};
BOOST_DESCRIBE_STRUCT(Manifest, (), (version, notes, date, platforms))

/// Ordered as semantic versions are: a release follows its pre-releases, a word follows a number.
struct Version {
  std::vector<std::uint64_t> numbers;
  bool released = true;
  std::vector<std::variant<std::uint64_t, std::string_view>> pre_release;

  // Members are compared in the order they are declared, so that order is the rule. 1.2.0-beta.2
  // and 1.2.0 share their numbers, and released being false puts the first one lower. In the
  // variant the number comes first, so it sorts below a word.
  auto operator<=>(const Version&) const = default;
};

// The pre-release words are views into the given text, so the result must not outlive it. What
// follows a plus is dropped before the split: "v1.4.0-rc.2+7" gives 1, 4 and 0, then the word rc
// and the number 2.
Version parse_version(std::string_view whole) {
  auto core = text::strip_prefix(whole, "v").value_or(whole);
  core = core.substr(0, core.find('+'));
  Version version;
  if (const auto halves = text::split_once(core, "-")) {
    core = halves->first;
    version.released = false;
    for (const auto name : text::split(halves->second, ".")) {
      const auto number = text::parse<std::uint64_t>(name);
      number ? version.pre_release.emplace_back(*number) : version.pre_release.emplace_back(name);
    }
  }
  const auto pieces = text::split(core, ".");
  for (const auto piece : pieces) {
    const auto number = text::parse<std::uint64_t>(piece);
    // Exactly three numbers are accepted: 1.2 and 1.2.x are both refused.
    if (!number || pieces.size() != 3) throw Refusal("\"{}\" is not a version", whole);
    version.numbers.push_back(*number);
  }
  return version;
}

// The key is the base64 of a two-line text whose second line is base64 again. That line must
// decode to 42 bytes, 10 ahead of the key and 32 of the key. Whatever cannot be decoded on the way
// becomes empty and ends in the same refusal.
std::string raw_key(std::string_view public_key) {
  const auto file = crypto::from_base64(public_key).value_or("");
  const auto lines = text::lines(file);
  const auto line = lines.size() == 2 ? crypto::from_base64(lines[1]).value_or("") : "";
  if (line.size() != key_offset_bytes + key_bytes || !line.starts_with("Ed")) {
    throw Refusal("the update key of this build cannot be read");
  }
  return line.substr(key_offset_bytes);
}

bool is_signed(std::string_view key, std::string_view message, std::string_view signature) {
  const auto bytes = [](std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
  };
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> signer{
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(key), key.size()),
      EVP_PKEY_free};
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(),
                                                                        EVP_MD_CTX_free};
  // Ed25519 takes no separate digest, so its type stays null and the message is checked in one
  // call. Only a result of 1 is a match; zero and negative results count as unsigned.
  return signer && context &&
         EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, signer.get()) == 1 &&
         EVP_DigestVerify(context.get(), bytes(signature), signature.size(), bytes(message),
                          message.size()) == 1;
}

Manifest fetch_manifest(const Source& source, const std::stop_token& stop) {
  // Checked before the request, so a build that could not verify an update does not ask for one.
  if (source.public_key.empty()) {
    throw Refusal("this build has no update key, so it installs no updates");
  }
  const auto origin = update_origin(source);
  if (origin.empty()) throw Refusal("this build has no update address");
  const auto answer = http::send({.url = origin + std::string{manifest_path},
                                  .max_body_bytes = max_manifest_bytes,
                                  .stop = stop});
  if (!answer.ok()) throw Refusal("the update server answered {}", answer.status_text());
  try {
    return json::read<Manifest>(answer.body);
  } catch (const json::Error& reason) {
    throw Refusal("the update manifest cannot be read: {}", reason.what());
  }
}

}  // namespace

std::string update_origin(const Source& source) {
  return services::Service{"UPDATE", source.origin}.origin();
}

bool updates_itself(const Source& source) {
  return !source.public_key.empty() && !update_origin(source).empty();
}

std::string platform_name() {
  utsname system{};
  ::uname(&system);
  // Gives names such as linux-x86_64. The manifest's keys and the signed statement must use the
  // same form.
  return text::ascii_lower(fmt::format("{}-{}", system.sysname, system.machine));
}

bool is_newer(std::string_view version, std::string_view than) {
  return parse_version(version) > parse_version(than);
}

std::optional<Release> find_newer(const Source& source, const std::stop_token& stop) {
  auto manifest = fetch_manifest(source, stop);
  // A desk that is up to date returns here, so a platform the manifest lacks is refused only when
  // there is a newer version.
  if (!is_newer(manifest.version, product::version)) return std::nullopt;
  const auto ours = manifest.platforms.find(platform_name());
  if (ours == manifest.platforms.end()) {
    throw Refusal("version {} is not published for {}", manifest.version, platform_name());
  }
  // A date that cannot be parsed is left out rather than failing the release.
  return Release{
      .version = manifest.version,
      .notes = manifest.notes,
      .date = manifest.date.and_then(time::parse_rfc3339).transform(time::rfc3339_seconds),
      .url = ours->second.url,
      .signature = ours->second.signature};
}

std::string download(const Release& release, const OnProgress& on_progress,
                     const std::stop_token& stop) {
  std::string program;
  const auto keep = [&](const http::Response& head, std::string_view chunk) {
    program += chunk;
    // Counted as the chunks arrive, because the content length may be absent and is used only to
    // report progress.
    if (program.size() > max_program_bytes) throw Refusal("the update is too large");
    on_progress(program.size(), head.header("content-length").and_then(text::parse<std::uint64_t>));
  };
  const auto answer = http::send(
      {.url = release.url, .timeout = download_time_limit, .on_chunk = keep, .stop = stop});
  if (!answer.ok()) throw Refusal("the update server answered {}", answer.status_text());
  return program;
}

void verify_and_install(const Source& source, const Release& release, std::string_view program) {
  // The version is signed too, or an old release could be offered again as a new one.
  const auto statement = fmt::format("{} {} {} {}", product::program, release.version,
                                     platform_name(), crypto::sha256_hex(program));
  // A signature that is not base64 becomes empty and is then refused as a mismatch.
  const auto signature = crypto::from_base64(release.signature).value_or("");
  if (!is_signed(raw_key(source.public_key), statement, signature)) {
    throw Refusal("the update's signature does not match");
  }
  files::write_whole(source.program, program, files::executable);
}

}  // namespace reva::updater
