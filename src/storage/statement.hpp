#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json/record.hpp"
#include "storage/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace reva::db {

/// A column or parameter that holds a `T` as JSON text.
template <class T>
struct JsonText {
  T value;
};

/// Bytes bound as a BLOB rather than as text.
struct Blob {
  std::string bytes;
};

/// The current row of a query. Reads are strict: a NULL or another type than the one asked for
/// is an error, except that an integer can be read as a `double`.
class Row {
 public:
  enum class Type { Integer = 1, Real, Text, Blob, Null };

  explicit Row(sqlite3_stmt* statement) : statement_(statement) {}

  template <class T>
  T get(int column) const {
    if constexpr (json::is_a<T, std::optional>) {
      if (type(column) == Type::Null) return std::nullopt;
      return get<typename T::value_type>(column);
    } else if constexpr (std::same_as<T, bool>) {
      return integer(column) != 0;
    } else if constexpr (std::integral<T>) {
      if (!std::in_range<T>(integer(column))) refuse_value(column);
      return static_cast<T>(integer(column));
    } else if constexpr (std::same_as<T, double>) {
      return real(column);
    } else if constexpr (NamedEnum<T>) {
      const auto value = enums::parse<T>(text(column));
      if (!value) refuse_value(column);
      return *value;
    } else if constexpr (json::is_a<T, JsonText>) {
      return {from_json<decltype(T::value)>(text(column))};
    } else {
      static_assert(std::same_as<T, std::string>, "no column holds this type");
      return std::string{text(column)};
    }
  }

  /// The whole row: what `T::from_row` makes of it, a tuple or a described struct with its
  /// columns in order, or the first column alone.
  template <class T>
  T as() const {
    if constexpr (requires { T::from_row(*this); }) {
      return T::from_row(*this);
    } else if constexpr (json::Tuple<T>) {
      T tuple;
      std::apply([&](auto&... part) { read(part...); }, tuple);
      return tuple;
    } else if constexpr (json::Record<T>) {
      T record{};
      json::with_fields<T>([&]<class... F>(F...) { read(record.*F::pointer...); });
      return record;
    } else {
      return get<T>(0);
    }
  }

  /// Reads the first columns into these variables.
  template <class... T>
  void read(T&... targets) const {
    int column = 0;
    ((targets = get<T>(column++)), ...);
  }

  int column_count() const;
  std::string_view column_name(int column) const;
  Type type(int column) const;
  /// A text or a blob as it is stored, valid UTF-8 or not.
  std::string_view bytes(int column) const;

 private:
  std::int64_t integer(int column) const;
  double real(int column) const;
  std::string_view text(int column) const;
  void expect(int column, Type wanted) const;
  [[noreturn]] void refuse_value(int column) const;

  sqlite3_stmt* statement_;
};

/// One prepared SQL statement.
class Statement {
 public:
  Statement(sqlite3* connection, std::string_view sql);

  /// Binds ?1, ?2, ... Every parameter must get a value.
  template <class... Values>
  void bind_all(const Values&... values) {
    expect_parameters(sizeof...(Values));
    [[maybe_unused]] int index = 0;
    (bind(++index, values), ...);
  }

  template <class T>
  void bind(int index, const T& value) {
    if constexpr (std::same_as<T, std::nullopt_t>) {
      bind_null(index);
    } else if constexpr (json::is_a<T, std::optional>) {
      value ? bind(index, *value) : bind_null(index);
    } else if constexpr (std::integral<T>) {
      if (!std::in_range<std::int64_t>(+value)) throw DbError::sqlite("integer out of range");
      bind_integer(index, static_cast<std::int64_t>(value));
    } else if constexpr (std::same_as<T, double>) {
      bind_real(index, value);
    } else if constexpr (NamedEnum<T>) {
      bind_text(index, enums::name(value));
    } else if constexpr (std::same_as<T, Blob>) {
      bind_blob(index, value.bytes);
    } else {
      static_assert(!std::same_as<T, Json>, "bind json::write(value)");
      bind_text(index, value);
    }
  }

  /// Moves to the next row; false when there is none.
  bool step();
  Row row() const { return Row{handle_.get()}; }
  /// Ends the query and drops its values, ready for another use.
  void reset() noexcept;

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const;
  };

  void expect_parameters(int count) const;
  void bind_null(int index);
  void bind_integer(int index, std::int64_t value);
  void bind_real(int index, double value);
  void bind_text(int index, std::string_view value);
  void bind_blob(int index, std::string_view bytes);
  void check(int status) const;

  std::unique_ptr<sqlite3_stmt, Finalize> handle_;
};

}  // namespace reva::db
