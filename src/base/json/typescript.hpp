#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/record.hpp"
#include "base/json/value.hpp"

namespace reva::json {

/// Collects the TypeScript declarations of records, so that the interface is checked against the
/// very structs that the back end reads and writes.
class TypeScript {
 public:
  /// A record that the desk only reads may leave out its defaulted fields.
  enum class Use { Read, Written };

  /// The type expression for `T`, declaring whatever it mentions. Pass it through `render`.
  template <class T>
  std::string type_of(Use use) {
    if constexpr (std::same_as<T, Json> || std::same_as<T, Raw>) {
      return "unknown";
    } else if constexpr (std::is_void_v<T> || std::same_as<T, std::monostate>) {
      return "null";
    } else if constexpr (std::same_as<T, bool>) {
      return "boolean";
    } else if constexpr (std::is_arithmetic_v<T>) {
      return "number";
    } else if constexpr (Text<T>) {
      return "string";
    } else if constexpr (NamedEnum<T>) {
      return declare_enum(qualified_name<T>(), enums::names<T>());
    } else if constexpr (Record<T>) {
      return declare_record<T>(use);
    } else if constexpr (Nullable<T>) {
      return type_of<std::remove_cvref_t<decltype(*std::declval<T>())>>(use) + " | null";
    } else if constexpr (is_a<T, Sorted>) {
      return type_of<decltype(T::value)>(use);
    } else if constexpr (is_a<T, std::variant>) {
      return each_of(static_cast<T*>(nullptr), use, " | ");
    } else if constexpr (Tuple<T>) {
      return "[" + each_of(static_cast<T*>(nullptr), use, ", ") + "]";
    } else if constexpr (is_a<T, std::map>) {
      return "Record<string, " + type_of<typename T::mapped_type>(use) + ">";
    } else {
      return list_of(type_of<std::ranges::range_value_t<T>>(use));
    }
  }

  /// Every declaration, then `trailer`. A type goes by its own name, with its namespace in
  /// front only where two would share one.
  std::string render(std::string_view trailer) const;

 private:
  struct Member {
    std::string_view key;
    std::string type;
    bool optional;
  };

  struct Declaration {
    Use use;
    std::string definition;
  };

  template <Record T>
  std::string declare_record(Use use) {
    constexpr auto name = qualified_name<T>();
    if (begin_declaration(name, use)) {
      with_fields<T>([&]<class... F>(F...) {
        define_record(name, rules_of<T>(),
                      {Member{F::key, type_of<typename F::Type>(use),
                              use == Use::Read ? !F::required : F::omitted_if_empty}...});
      });
    }
    return reference_to(name);
  }

  template <template <class...> class List, class... T>
  std::string each_of(List<T...>*, Use use, std::string_view separator) {
    std::string joined;
    ((joined.append(joined.empty() ? "" : separator).append(type_of<T>(use))), ...);
    return joined;
  }

  static std::string list_of(std::string_view item);
  static std::string reference_to(std::string_view name);
  std::string declare_enum(std::string_view name, const std::vector<std::string_view>& values);
  bool begin_declaration(std::string_view name, Use use);
  void define_record(std::string_view name, const Rules& rules, const std::vector<Member>& members);

  std::map<std::string_view, Declaration> declarations_;
};

}  // namespace reva::json
