#pragma once

#include <string>

#include "custom/class_file.hpp"
#include "custom/store.hpp"
#include "domain/banks/practice.hpp"

/// What the commands of the learner's own classes answer, beyond the store's records.
namespace reva::commands::custom {

/// A practice bank, and whether the builder is writing questions into it right now.
struct PracticeReply : domain::banks::PracticeView {
  bool working = false;
  /// Of a writing: how many questions were asked for and how many joined the bank, and why each
  /// of the others did not. Zero and empty otherwise.
  std::size_t asked = 0;
  std::size_t added = 0;
  std::vector<std::string> dropped;
};
BOOST_DESCRIBE_STRUCT(PracticeReply, (domain::banks::PracticeView),
                      (working, asked, added, dropped))

/// Where a class file was written.
struct ClassExport {
  std::string path;
  std::string file_name;
};
BOOST_DESCRIBE_STRUCT(ClassExport, (), (path, file_name))

/// Refused unread: no class file comes near it.
inline constexpr std::size_t max_class_file_bytes = 4'000'000;

/// The file name of a class: its label in letters, digits and spaces, cut at 100 characters, or
/// else its id's slug.
std::string class_file_stem(std::string_view label, std::string_view id);

/// Reads what the learner picked as a class file. Refuses what is too large or not one.
domain::custom::ClassFile read_class_file(std::string_view text);

}  // namespace reva::commands::custom
