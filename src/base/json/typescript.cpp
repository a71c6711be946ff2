/*
 * Builds TypeScript source from declarations gathered under their qualified names. While they are
 * gathered, types refer to each other by placeholders; `render` joins the definitions and only
 * then swaps in the final names, because a clash can be known only once all are present.
 */
#include "base/json/typescript.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/text.hpp"

namespace reva::json {
namespace {

/// "reva::domain::sessions::Stage" is "SessionsStage".
std::string with_namespace(std::string_view name) {
  auto scopes = text::split(name, "::");
  std::erase_if(scopes, [](std::string_view scope) { return scope.contains("anonymous"); });
  std::string spelled;
  // The innermost namespace is joined in capitals, so `git_log` gives "GitLog". The name must have
  // a namespace left after the anonymous ones are dropped.
  for (const auto word : text::split(scopes[scopes.size() - 2], "_")) {
    spelled.append(text::ascii_upper(word.substr(0, 1))).append(word.substr(1));
  }
  return spelled.append(scopes.back());
}

}  // namespace

std::string TypeScript::render(std::string_view trailer) const {
  std::string source;
  for (const auto& [name, declaration] : declarations_) source += declaration.definition + "\n\n";
  source += trailer;

  for (const auto& [name, declaration] : declarations_) {
    // The count includes the type itself, so a clash starts at two.
    const auto namesakes = std::ranges::count_if(declarations_, [name = name](const auto& other) {
      return unqualified(other.first) == unqualified(name);
    });
    source =
        text::replace_all(source, reference_to(name),
                          namesakes > 1 ? with_namespace(name) : std::string{unqualified(name)});
  }
  return source;
}

std::string TypeScript::list_of(std::string_view item) {
  // Without the parentheses, "string | null" would become "string | null[]", where only null is a
  // list.
  return item.contains('|') ? fmt::format("({})[]", item) : fmt::format("{}[]", item);
}

std::string TypeScript::reference_to(std::string_view name) { return fmt::format("<<{}>>", name); }

std::string TypeScript::declare_enum(std::string_view name,
                                     const std::vector<std::string_view>& values) {
  declarations_[name].definition =
      fmt::format("export type {} = '{}';", reference_to(name), text::join(values, "' | '"));
  return reference_to(name);
}

bool TypeScript::begin_declaration(std::string_view name, Use use) {
  // The entry is made before the members are visited, so a record that mentions itself finds it
  // and stops.
  const auto [entry, is_new] = declarations_.try_emplace(name, Declaration{use, {}});
  // `Written` ranks above `Read`: a record first seen as read is defined again when it is also
  // written, but not the other way round.
  if (!is_new && entry->second.use >= use) return false;
  entry->second.use = use;
  return true;
}

void TypeScript::define_record(std::string_view name, const Rules& rules,
                               const std::vector<Member>& members) {
  auto definition = fmt::format("export interface {} {{\n", reference_to(name));
  // The tag is no described field, so it gets its own line, with its text as a literal type.
  if (!rules.tag_key.empty()) definition += fmt::format("  {}: '{}';\n", rules.tag_key, rules.tag);
  for (const auto& member : members) {
    definition += fmt::format("  {}{}: {};\n", member.key, member.optional ? "?" : "", member.type);
  }
  declarations_[name].definition = definition + "}";
}

}  // namespace reva::json
