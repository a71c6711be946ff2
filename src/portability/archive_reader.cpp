// Reading an archive's text in one pass of the parser's events, which keeps of it only the
// record around the tables, their columns, and where the rows of each lie in the text.

#include <array>
#include <limits>

#include "base/crypto.hpp"
#include "base/error.hpp"
#include "portability/archive.hpp"

namespace reva::domain::portability {
namespace {

constexpr std::string_view not_an_archive = "this file is not a Vellacord Reva archive";

constexpr std::array<std::string_view, 7> archive_keys = {
    "format",      "schema_version", "app_version", "database_version",
    "exported_at", "checksum",       "tables"};
constexpr std::array<std::string_view, 2> table_keys = {"columns", "rows"};

/// Any departure from the record's shape makes the file "not an archive".
struct Unreadable {};

/// Follows the events of the whole text. A member the record does not know is read and
/// skipped; one it knows must come once.
class Outline {
 public:
  explicit Outline(std::string_view text) : text_(text) {}

  Archive read() {
    json::parse_events(text_, consumed_, *this);
    return std::move(archive_);
  }

  /// The text of the tables as it stands in the file.
  std::string_view tables_text() const { return tables_text_; }

  bool null() { return other_value(); }
  bool boolean(bool) { return other_value(); }
  bool number_integer(std::int64_t) { return other_value(); }
  bool number_float(double, const std::string&) { return other_value(); }
  bool binary(Json::binary_t&) { return false; }

  bool number_unsigned(std::uint64_t number) {
    const auto wanted = expected();
    if (wanted == Want::Any) return true;
    if (wanted != Want::Version || number > std::numeric_limits<std::uint32_t>::max()) {
      throw Unreadable{};
    }
    (frames_.back().field == 1 ? archive_.schema_version : archive_.database_version) =
        static_cast<std::uint32_t>(number);
    return true;
  }

  bool string(std::string& text) {
    switch (expected()) {
      case Want::Any: return true;
      case Want::ColumnName: table_->columns.push_back(std::move(text)); return true;
      case Want::Text: text_field() = std::move(text); return true;
      default: throw Unreadable{};
    }
  }

  bool key(std::string& name) {
    auto& frame = frames_.back();
    switch (frame.role) {
      case Role::Archive: return member(frame, archive_keys, name);
      case Role::Table: return member(frame, table_keys, name);
      case Role::Tables: {
        const auto [at, added] = archive_.tables.try_emplace(std::move(name));
        if (!added) throw Unreadable{};
        table_ = &at->second;
        return true;
      }
      default: return true;
    }
  }

  bool start_object(std::size_t) {
    switch (expected()) {
      case Want::Archive: return open(Role::Archive);
      case Want::Tables: tables_start_ = consumed_ - 1; return open(Role::Tables);
      case Want::Table: return open(Role::Table);
      case Want::Any: return open(Role::Skipped);
      default: throw Unreadable{};
    }
  }

  bool start_array(std::size_t) {
    switch (expected()) {
      case Want::Columns: return open(Role::Columns);
      case Want::Rows: rows_start_ = consumed_ - 1; return open(Role::Rows);
      case Want::Row: ++table_->rows_in_text; return open(Role::Skipped);
      case Want::Any: return open(Role::Skipped);
      default: throw Unreadable{};
    }
  }

  bool end_object() {
    const auto frame = frames_.back();
    frames_.pop_back();
    if (frame.role == Role::Tables) {
      tables_text_ = text_.substr(tables_start_, consumed_ - tables_start_);
    }
    if (frame.role == Role::Archive && frame.seen != (1U << archive_keys.size()) - 1) {
      throw Unreadable{};
    }
    if (frame.role == Role::Table && frame.seen != (1U << table_keys.size()) - 1) {
      throw Unreadable{};
    }
    return true;
  }

  bool end_array() {
    if (frames_.back().role == Role::Rows) {
      table_->rows_text = text_.substr(rows_start_, consumed_ - rows_start_);
    }
    frames_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const Json::exception&) { throw Unreadable{}; }

 private:
  /// What a sequence or map is to the record.
  enum class Role : std::uint8_t { Archive, Tables, Table, Columns, Rows, Skipped };
  /// What the next value must be.
  enum class Want : std::uint8_t {
    Archive,
    Text,
    Version,
    Tables,
    Table,
    Columns,
    Rows,
    ColumnName,
    Row,
    Any
  };

  struct Frame {
    Role role;
    /// Of a record: the member being read (an index into its keys, or -1), and those met.
    int field = -1;
    unsigned seen = 0;
  };

  Want expected() const {
    if (frames_.empty()) return Want::Archive;
    const auto& frame = frames_.back();
    switch (frame.role) {
      case Role::Archive:
        switch (frame.field) {
          case -1: return Want::Any;
          case 1:
          case 3: return Want::Version;
          case 6: return Want::Tables;
          default: return Want::Text;
        }
      case Role::Tables: return Want::Table;
      case Role::Table:
        return frame.field == 0 ? Want::Columns : frame.field == 1 ? Want::Rows : Want::Any;
      case Role::Columns: return Want::ColumnName;
      case Role::Rows: return Want::Row;
      case Role::Skipped: return Want::Any;
    }
    return Want::Any;
  }

  std::string& text_field() {
    switch (frames_.back().field) {
      case 0: return archive_.format;
      case 2: return archive_.app_version;
      case 4: return archive_.exported_at;
      default: return archive_.checksum;
    }
  }

  bool other_value() {
    if (expected() != Want::Any) throw Unreadable{};
    return true;
  }

  template <std::size_t Count>
  static bool member(Frame& frame, const std::array<std::string_view, Count>& keys,
                     std::string_view name) {
    const auto at = std::ranges::find(keys, name);
    frame.field = at == keys.end() ? -1 : static_cast<int>(at - keys.begin());
    if (frame.field < 0) return true;
    const unsigned bit = 1U << frame.field;
    if ((frame.seen & bit) != 0) throw Unreadable{};
    frame.seen |= bit;
    return true;
  }

  bool open(Role role) {
    if (frames_.size() == json::max_depth) throw Unreadable{};
    frames_.push_back({role});
    return true;
  }

  std::string_view text_;
  std::size_t consumed_ = 0;
  std::vector<Frame> frames_;
  Archive archive_;
  Table* table_ = nullptr;
  std::size_t rows_start_ = 0;
  std::size_t tables_start_ = 0;
  std::string_view tables_text_;
};

}  // namespace

Archive read(std::string_view text) {
  Archive archive;
  std::string_view tables_text;
  try {
    Outline outline{text};
    archive = outline.read();
    tables_text = outline.tables_text();
  } catch (const json::Error&) {
    throw Refusal(std::string{not_an_archive});
  } catch (const Unreadable&) {
    throw Refusal(std::string{not_an_archive});
  }
  if (archive.format != format_tag) throw Refusal(std::string{not_an_archive});
  if (archive.schema_version > archive_format) {
    throw Refusal(
        "this archive was written by a newer version of the app (archive format {}, this build "
        "reads {})",
        archive.schema_version, archive_format);
  }
  // The desk writes the tables in their canonical form, which then needs no writing again; a file
  // laid out otherwise is checked by the canonical text of what it holds.
  if (crypto::sha256_hex(tables_text) != archive.checksum &&
      checksum(archive.tables) != archive.checksum) {
    throw Refusal(
        "this archive is damaged or was edited after it was written; its contents no longer "
        "match its checksum");
  }
  return archive;
}

}  // namespace reva::domain::portability
