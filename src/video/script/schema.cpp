/*
 * Builds the JSON Schema for a plan from the inside out: plain types first, then lines, chapters
 * and cuts, then the script and storyboard that hold them. Every object goes through one helper
 * that closes it to other properties and requires all of its own, so a property added to a set
 * becomes required without further work.
 */
#include "video/script/schema.hpp"

#include "video/script/plan.hpp"

namespace reva::video::script {
namespace {

// The allowed values come from the enum's own entries, so a new enumerator shows up in the schema
// by itself.
template <NamedEnum E>
Json one_of() {
  Json names = Json::array();
  for (const auto& entry : enums::entries<E>()) names.push_back(name(entry.value));
  return {{"enum", names}, {"type", "string"}};
}

Json list_of(Json items, bool non_empty) {
  Json list{{"items", std::move(items)}, {"type", "array"}};
  if (non_empty) list["minItems"] = 1;
  return list;
}

}  // namespace

Json object(Json properties) {
  // The keys must be collected before the properties are moved into the result below.
  Json required = Json::array();
  for (const auto& [key, _] : properties.items()) required.push_back(key);
  return {{"additionalProperties", false},
          {"properties", std::move(properties)},
          {"required", std::move(required)},
          {"type", "object"}};
}

Json plan_schema() {
  const Json string{{"type", "string"}};
  const auto strings = list_of(string, false);
  // As every property is required, an optional field is expressed by its type: section, url and
  // ref must be present but may be null.
  const Json string_or_null{{"type", Json::array({"string", "null"})}};
  const Json non_negative{{"minimum", 0}, {"type", "number"}};
  const auto some_strings = list_of(string, true);

  const auto source = object(
      {{"kind", one_of<SourceKind>()}, {"section", string_or_null}, {"url", string_or_null}});
  const auto visual = object({{"kind", one_of<VisualKind>()}, {"ref", string_or_null}});
  const auto line = object({{"id", string},
                            {"chapter", string},
                            {"spoken", string},
                            {"on_screen", string},
                            {"source", source},
                            {"visual", visual},
                            {"est_seconds", non_negative}});
  const auto chapter = object({{"id", string}, {"title", string}});
  const auto cut =
      object({{"line_ids", some_strings}, {"saves_seconds", non_negative}, {"why", string}});
  // Chapters and lines need at least one entry, while the open points, checked bans and cuts may
  // be empty arrays but can't be left out.
  const auto video_script = object({{"title", string},
                                    {"hook_line_id", string},
                                    {"chapters", list_of(chapter, true)},
                                    {"lines", list_of(line, true)},
                                    {"still_open", strings},
                                    {"bans_checked", strings},
                                    {"cuts", list_of(cut, false)}});
  const auto frame = object({{"id", string},
                             {"line_ids", some_strings},
                             {"template", one_of<Template>()},
                             {"notes", string}});
  const auto storyboard = object({{"frames", list_of(frame, true)}});
  return object({{"script", video_script}, {"storyboard", storyboard}});
}

}  // namespace reva::video::script
