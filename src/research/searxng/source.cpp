/*
 * Fetches SearXNG's source at a pinned commit and puts it in the home's source folder. With git,
 * it clones into a scratch folder or updates the checkout that is there; without git, it downloads
 * an archive and compares a digest of the unpacked tree with the pinned one. Steps are chained
 * with &&, so the first failure ends the chain, and swap_in comes last so that the old source
 * stays until the new one has passed its checks. Updating a checkout is the exception, as it works
 * in place.
 */
#include "research/searxng/source.hpp"

#include <map>

#include "base/crypto.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "system/processes/programs.hpp"
#include "system/services.hpp"

namespace reva::searxng {
namespace {

using pyenv::Installer;

constexpr const char* requirements = "requirements.txt";

/// Gives an install its source. Every member is one or more recorded steps, and false ends it.
class Fetch {
 public:
  Fetch(Installer& installer, const Home& home, const research::Pins& pins)
      : installer_(installer), home_(home), pins_(pins) {}

  // A source folder without .git, such as one that came from an archive, is replaced by a clone
  // once git is available.
  bool run() {
    if (!git_) return unpack_archive();
    if (!files::exists(home_.source() / ".git")) return clone("Cloning SearXNG");
    return update_checkout();
  }

 private:
  process::Command git(const fs::path& folder, std::vector<std::string> args) const {
    return {*git_, std::move(args), folder, {{"GIT_TERMINAL_PROMPT", "0"}}};
  }

  bool clone(std::string_view step) {
    const auto repository = services::github.origin() + "/searxng/searxng.git";
    const auto fresh = work_.path() / "src";
    // A shallow clone brings the branch's tip, which need not be the pinned commit. With no
    // checkout yet, the sparse rule is set before any file is written, and check_out then asks for
    // the commit by its hash.
    return installer_.run(step, git(work_.path(), {"clone", "--depth", "1", "--no-checkout",
                                                   "--filter=blob:none", repository, "src"})) &&
           keep_runtime_files(fresh) && check_out("Checking the files out", fresh) &&
           is_at_pinned_commit(fresh) && has_requirements(fresh) && swap_in(fresh);
  }

  bool update_checkout() {
    // The marker goes before the files change, so that it does not vouch for a source caught
    // half-way.
    files::remove(home_.marker());
    // These two may fail, without a network say, on a checkout that is already the right one.
    keep_runtime_files(home_.source());
    check_out("Updating the checkout", home_.source());
    if (!files::exists(home_.source() / requirements)) return clone("Cloning SearXNG again");
    return is_at_pinned_commit(home_.source());
  }

  bool keep_runtime_files(const fs::path& checkout) {
    // Cone mode also keeps the files at the top level, which is how requirements.txt comes along
    // with the searx folder.
    return installer_.run("Keeping only the runtime's files",
                          git(checkout, {"sparse-checkout", "set", "--cone", "searx"}));
  }

  bool check_out(std::string_view step, const fs::path& checkout) {
    return installer_.attempt(step, [&] {
      installer_.capture(git(checkout, {"fetch", "--depth", "1", "origin", pins_.searxng_commit}));
      return installer_.capture(git(checkout, {"checkout", "--detach", pins_.searxng_commit}));
    });
  }

  bool is_at_pinned_commit(const fs::path& checkout) {
    return installer_.attempt("Checking the commit", [&] {
      const auto head = text::trimmed(installer_.capture(git(checkout, {"rev-parse", "HEAD"})));
      // The whole hash is compared, so the pin has to be written in full; an abbreviated one would
      // never match.
      if (head == pins_.searxng_commit) return head;
      throw Refusal("the checkout is at {}, not at the pinned commit {}", head,
                    pins_.searxng_commit);
    });
  }

  bool has_requirements(const fs::path& folder) {
    return files::exists(folder / requirements) ||
           installer_.push(requirements, false,
                           fmt::format("not found in {}; the source there is incomplete. Delete "
                                       "that folder and install again.",
                                       home_.source().string()));
  }

  bool unpack_archive() {
    const auto archive = work_.path() / "searxng-src.tar.gz";
    const auto top = "searxng-" + pins_.searxng_commit;
    const auto download = [&] {
      const auto bytes = installer_.download(fmt::format(
          "{}/searxng/searxng/archive/{}.tar.gz", services::github.origin(), pins_.searxng_commit));
      files::write_whole(archive, bytes);
      // Whole megabytes, rounded down: 12,345,678 bytes give "12 MB".
      return fmt::format("{} MB", bytes.size() / 1'000'000);
    };
    const auto unpack = [&] {
      // The pinned digest covers exactly the members named here. Taking out another file changes
      // the digest, so this list and searxng_tree_sha256 have to change together, as do the digest
      // and the commit.
      installer_.capture({"tar",
                          {"-xzf", archive.filename(), top + '/' + requirements, top + "/searx"},
                          work_.path()});
      if (tree_digest(work_.path() / top) == pins_.searxng_tree_sha256) return std::string{};
      throw Refusal("the archive's files are not those of the pinned commit {}",
                    pins_.searxng_commit);
    };
    return installer_.attempt("Fetching SearXNG", download) &&
           installer_.attempt("Unpacking SearXNG", unpack) && swap_in(work_.path() / top);
  }

  bool swap_in(const fs::path& fresh) {
    try {
      files::remove(home_.marker());
      // A folder cannot be renamed onto one that still has files in it, so the old source has to
      // go first.
      files::remove(home_.source());
      files::rename(fresh, home_.source());
      return true;
    } catch (const OsError& error) {
      return installer_.push("Putting the source in place", false, error.what());
    }
  }

  Installer& installer_;
  const Home& home_;
  const research::Pins& pins_;
  const std::optional<std::string> git_ = process::resolve("git");
  // Declared after home_, whose path it uses, because members are initialised in the order of
  // declaration. Being inside the home, it also spares swap_in a rename across file systems.
  const files::Scratch work_{home_.path, crypto::identifier("incoming")};
};

}  // namespace

bool fetch_source(Installer& installer, const Home& home, const research::Pins& pins) {
  return Fetch{installer, home, pins}.run();
}

std::string tree_digest(const fs::path& folder) {
  // The map sorts names by their bytes, so the order in which the file system lists them does not
  // affect the digest.
  std::map<std::string, std::string> digests;
  for (const auto& entry : fs::recursive_directory_iterator{folder}) {
    const std::string name = entry.path().lexically_relative(folder);
    // The link itself is examined and not its target, so a link to a plain file is refused too.
    const auto type = entry.symlink_status().type();
    // Folders add no line of their own, so an empty one leaves the digest unchanged.
    if (type == fs::file_type::directory) continue;
    // A line break in a name could pass one line of the listing off as two.
    if (type != fs::file_type::regular || entry.hard_link_count() > 1 || text::has_control(name)) {
      throw Refusal("{} is a link, or otherwise no plain file", name);
    }
    digests[name] = crypto::sha256_hex(files::read(entry.path()));
  }
  std::string listing;
  for (const auto& [name, digest] : digests) listing += fmt::format("{}  {}\n", digest, name);
  return crypto::sha256_hex(listing);
}

}  // namespace reva::searxng
