#pragma once

#include <string>
#include <string_view>

#include "custom/store.hpp"

namespace reva::domain::custom {

inline constexpr std::string_view class_file_format = "vellacord-class/1";
inline constexpr std::string_view class_file_extension = ".vellacord-class.json";

/// One class carried to another desk: its brief and its draft, nothing it gathered on the way.
struct ClassFile {
  std::string format;
  std::string exported_at;
  CourseBrief brief;
  CourseDraft draft;
};
BOOST_DESCRIBE_STRUCT(ClassFile, (), (format, exported_at, brief, draft))

ClassFile export_class(Connection& db, std::string_view id);
/// A new class from the file, as a fresh draft under an id of its own. The file's runner command
/// stays behind: a file from elsewhere must not choose what this desk runs.
CustomCourseView import_class(Connection& db, ClassFile file);

}  // namespace reva::domain::custom
