/*
 * Checks nodes against what a reader expects and throws a `Mismatch` that carries the place of the
 * offending value. Scalars, sequences and maps are checked by kind, and integers also by range.
 * Records are filled through a table of `FieldReader` entries, by key or by position, and only
 * afterwards searched for required fields that were not given. Names of enumerators and variant
 * tags are turned into indexes, which the templates map back to values and types.
 */
#include "base/json/read.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/lists.hpp"
#include "base/text.hpp"

namespace reva::json::reading {
namespace {

// The result refers into `node`, which must outlive it.
template <class T>
const T& expect(const Node& node, std::string_view expected) {
  if (const auto* content = node.as<T>()) return *content;
  throw Mismatch::wrong_type(node, expected);
}

template <class Integer>
Integer integer_within(const Node& node, Integer least, Integer most) {
  const auto fits = [&](const auto* number) {
    // A plain comparison would turn a negative number into a huge unsigned one. With these, -1
    // read for the range 0 to 255 fails the lower bound.
    return number && std::cmp_greater_equal(*number, least) && std::cmp_less_equal(*number, most);
  };
  const auto* negative = node.as<std::int64_t>();
  const auto* positive = node.as<std::uint64_t>();
  if (fits(negative)) return static_cast<Integer>(*negative);
  if (fits(positive)) return static_cast<Integer>(*positive);

  const auto expected = fmt::format("an integer from {} to {}", least, most);
  // An integer out of range is a wrong value; anything else, even 5.0, which is held as a double,
  // is a wrong type.
  throw negative || positive ? Mismatch::wrong_value(node, expected)
                             : Mismatch::wrong_type(node, expected);
}

std::size_t place_among(std::span<const std::string_view> names, std::string_view name,
                        const Node& where) {
  const auto found = std::ranges::find(names, name);
  if (found == names.end()) throw Mismatch::unknown("variant", name, where, names);
  // The index is all the caller gets, so its own table must be in the same order as `names`.
  return found - names.begin();
}

Mismatch missing(const Node& where, std::string_view key) {
  return {where, fmt::format("missing field `{}`", key)};
}

void read_named(const FieldReader& field, const Node& node, void* target) {
  try {
    field.read(node, target);
  } catch (const Mismatch& mismatch) {
    // Only a `Mismatch` can take a field name, and one that already has its field comes back as it
    // was.
    throw mismatch.in_field(field.key);
  }
}

/// Returns which fields were given.
std::vector<bool> read_by_key(const Node::Object& members, void* target, const Rules& rules,
                              std::span<const FieldReader> fields) {
  std::vector<bool> given(fields.size());
  for (const auto& [key, value] : members) {
    const auto* field = lists::find(fields, key, &FieldReader::key);
    if (field == nullptr) {
      // The tag key is let through in a closed record because `alternative` has already used it.
      // The test for an empty key matters where a record has no tag: its `tag_key` is empty, and a
      // key "" would otherwise pass as the tag.
      if (!rules.closed || (!key.empty() && key == rules.tag_key)) continue;
      throw Mismatch::unknown("field", key, value, lists::map(fields, &FieldReader::key));
    }
    const auto place = field - fields.data();
    // Only known fields are checked for repeats; a repeated key that is skipped above goes
    // unnoticed.
    if (given[place]) throw Mismatch{value, fmt::format("duplicate field `{}`", key)};
    given[place] = true;
    read_named(*field, value, target);
  }
  return given;
}

std::vector<bool> read_by_position(const Node::Array& items, void* target,
                                   std::span<const FieldReader> fields) {
  // Fewer items than fields are accepted here: one item for three fields leaves the last two
  // marked as not given, and `record` then decides whether they were required. More items than
  // fields means there is at least one, so `back` is valid.
  if (items.size() > fields.size()) {
    throw Mismatch{items.back(), fmt::format("invalid length {}, expected at most {} elements",
                                             items.size(), fields.size())};
  }
  std::vector<bool> given(fields.size());
  for (std::size_t place = 0; place < items.size(); ++place) {
    given[place] = true;
    read_named(fields[place], items[place], target);
  }
  return given;
}

}  // namespace

bool boolean(const Node& node) { return expect<bool>(node, "a boolean"); }

double real(const Node& node) {
  // Integers are accepted as numbers too, though beyond 2^53 the conversion may round.
  if (const auto* negative = node.as<std::int64_t>()) return static_cast<double>(*negative);
  if (const auto* positive = node.as<std::uint64_t>()) return static_cast<double>(*positive);
  return expect<double>(node, "a number");
}

std::int64_t signed_integer(const Node& node, std::int64_t least, std::int64_t most) {
  return integer_within(node, least, most);
}

std::uint64_t unsigned_integer(const Node& node, std::uint64_t most) {
  // The type is spelled out because the literal 0 is an `int` and would clash with `most` in
  // deduction.
  return integer_within<std::uint64_t>(node, 0, most);
}

const std::string& string(const Node& node) { return expect<std::string>(node, "a string"); }

const Node::Array& items(const Node& node, std::optional<std::size_t> count) {
  const auto& found = expect<Node::Array>(node, "a sequence");
  if (count && found.size() != *count) {
    throw Mismatch{node,
                   fmt::format("invalid length {}, expected {} elements", found.size(), *count)};
  }
  return found;
}

const Node::Object& members(const Node& node) { return expect<Node::Object>(node, "a map"); }

Node key_node(const Node::Member& member, bool is_number) {
  const auto offset = member.value.offset;
  if (is_number) {
    // Unsigned comes first to keep the rule that only negative integers are `int64_t`. Text that
    // is neither stays a string, which an integer reader then refuses. A key has no offset of its
    // own, so its value's is used.
    if (const auto positive = text::parse<std::uint64_t>(member.key)) return {*positive, offset};
    if (const auto negative = text::parse<std::int64_t>(member.key)) return {*negative, offset};
  }
  return {member.key, offset};
}

void refuse_repeated_key(const Node::Member& member) {
  throw Mismatch{member.value, fmt::format("duplicate key `{}`", text::quoted(member.key))};
}

std::size_t enumerator(const Node& node, std::span<const std::string_view> names) {
  const auto* object = node.as<Node::Object>();
  // {"Name": null} is read the same as "Name".
  const bool is_lone_key = object && object->size() == 1 && object->front().value.is_null();
  return place_among(names, is_lone_key ? object->front().key : string(node), node);
}

std::size_t alternative(const Node& node, std::string_view tag_key,
                        std::span<const std::string_view> tags) {
  const auto given = std::ranges::count(members(node), tag_key, &Node::Member::key);
  if (given == 0) throw missing(node, tag_key);
  if (given > 1) throw Mismatch{node, fmt::format("duplicate field `{}`", tag_key)};
  // The count above is exactly one, so `find` cannot give null here.
  const Node& tag = *node.find(tag_key);
  return place_among(tags, string(tag), tag);
}

void record(const Node& node, void* target, std::string_view name, const Rules& rules,
            std::span<const FieldReader> fields) {
  const auto* by_key = node.as<Node::Object>();
  const auto* by_position = node.as<Node::Array>();
  if (!by_key && !by_position) throw Mismatch::wrong_type(node, fmt::format("struct {}", name));

  // Fields are written as they are read, so a throw can leave the target partly filled. A bad
  // value is reported before a missing field.
  const auto given = by_key ? read_by_key(*by_key, target, rules, fields)
                            : read_by_position(*by_position, target, fields);
  for (std::size_t place = 0; place < fields.size(); ++place) {
    if (fields[place].required && !given[place]) throw missing(node, fields[place].key);
  }
}

}  // namespace reva::json::reading
