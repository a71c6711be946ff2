// Reading an archive's text in one pass of the parser's events, which keeps of it only the
// record around the tables, their columns, and where the rows of each lie in the text. Given a
// sink, the same pass hands it each row's cells as they are read.

#include <array>
#include <limits>
#include <utility>

#include "base/crypto.hpp"
#include "base/error.hpp"
#include "portability/archive.hpp"

namespace reva::domain::portability {
namespace {

constexpr std::string_view not_an_archive = "this file is not a Vellacord Reva archive";
constexpr std::string_view damaged_archive =
    "this copy of a Vellacord Reva archive is incomplete or damaged, so it cannot be read";

constexpr std::array<std::string_view, 7> archive_keys = {
    "format",      "schema_version", "app_version", "database_version",
    "exported_at", "checksum",       "tables"};
constexpr std::array<std::string_view, 2> table_keys = {"columns", "rows"};

/// Any departure from the record's shape makes the file "not an archive".
struct Unreadable {};
/// An archive's text that breaks off or is garbled: a copy cut short, or damaged.
struct Damaged {};
/// A text that may well be an archive, but not in the form that can be read a row at a time.
struct Departs {};

/// Follows the events of the whole text. A member the record does not know is read and
/// skipped; one it knows must come once.
class Outline {
 public:
  explicit Outline(std::string_view text, RowSink* sink = nullptr) : text_(text), sink_(sink) {
    // Known once the text has said it.
    archive_.format.clear();
  }

  Archive read() {
    json::parse_events(text_, consumed_, *this);
    return std::move(archive_);
  }

  /// Whether the text began as an archive does, whatever became of it later.
  bool began_as_archive() const { return archive_.format == format_tag; }
  /// The text of the tables as it stands in the file.
  std::string_view tables_text() const { return tables_text_; }
  /// Of a reading with a sink: the text of the tables that the checksum was found to match.
  std::string_view checked_text() const { return checked_text_; }

  bool null() { return expected() == Want::Cell ? cell(std::nullopt) : other_value(); }
  bool boolean(bool value) {
    return expected() == Want::Cell ? cell(std::int64_t{value ? 1 : 0}) : other_value();
  }
  // The parser gives a negative integer here, and also "-0", which a cell holds as a real.
  bool number_integer(std::int64_t number) {
    if (expected() != Want::Cell) return other_value();
    return number < 0 ? cell(number) : cell(-0.0);
  }
  bool number_float(double number, const std::string&) {
    return expected() == Want::Cell ? cell(number) : other_value();
  }
  bool binary(Json::binary_t&) { return false; }

  bool number_unsigned(std::uint64_t number) {
    const auto wanted = expected();
    if (wanted == Want::Any) return true;
    if (wanted == Want::Cell) {
      if (std::in_range<std::int64_t>(number)) return cell(static_cast<std::int64_t>(number));
      return cell(static_cast<double>(number));
    }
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
      case Want::Cell: return cell(std::string_view{text});
      case Want::BlobDigits: return blob(text);
      default: throw Unreadable{};
    }
  }

  bool key(std::string& name) {
    auto& frame = frames_.back();
    switch (frame.role) {
      case Role::Archive: return member(frame, archive_keys, name);
      case Role::Table:
        member(frame, table_keys, name);
        if (sink_ != nullptr && frame.field == 1 && (frame.seen & 1U) == 0) throw Departs{};
        return true;
      case Role::Tables: {
        if (sink_ != nullptr && table_ != nullptr && !(table_name_ < name)) throw Departs{};
        const auto [at, added] = archive_.tables.try_emplace(std::move(name));
        if (!added) throw Unreadable{};
        table_ = &at->second;
        table_name_ = at->first;
        return true;
      }
      case Role::Blob:
        // A blob read a row at a time is the one member the desk writes.
        if (frame.field != -1 || name != "$blob") throw Departs{};
        frame.field = 0;
        return true;
      default: return true;
    }
  }

  bool start_object(std::size_t) {
    switch (expected()) {
      case Want::Archive: return open(Role::Archive);
      case Want::Tables:
        tables_start_ = consumed_ - 1;
        if (sink_ != nullptr) begin_tables();
        return open(Role::Tables);
      case Want::Table: return open(Role::Table);
      case Want::Any: return open(Role::Skipped);
      case Want::Cell: return next_place() < 0 ? open(Role::Skipped) : open(Role::Blob);
      case Want::BlobDigits: throw Departs{};
      default: throw Unreadable{};
    }
  }

  bool start_array(std::size_t) {
    switch (expected()) {
      case Want::Columns: return open(Role::Columns);
      case Want::Rows: rows_start_ = consumed_ - 1; return open(Role::Rows);
      case Want::Row:
        ++table_->rows_in_text;
        cells_ = 0;
        return open(sink_ != nullptr ? Role::Row : Role::Skipped);
      case Want::Any: return open(Role::Skipped);
      case Want::Cell:
        if (next_place() >= 0) throw Departs{};
        return open(Role::Skipped);
      case Want::BlobDigits: throw Departs{};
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
    if (frame.role == Role::Blob && frame.field != 1) throw Departs{};
    return true;
  }

  bool end_array() {
    switch (frames_.back().role) {
      case Role::Rows:
        table_->rows_text = text_.substr(rows_start_, consumed_ - rows_start_);
        break;
      case Role::Columns:
        if (sink_ != nullptr) places_ = sink_->table(table_name_, table_->columns);
        break;
      case Role::Row:
        if (cells_ != table_->columns.size()) throw Departs{};
        sink_->row();
        break;
      default: break;
    }
    frames_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const Json::exception&) {
    // Text that breaks off, stops being JSON or goes on after the record, once it began as an
    // archive, is a damaged copy.
    if (began_as_archive()) throw Damaged{};
    throw Unreadable{};
  }

 private:
  /// What a sequence or map is to the record.
  enum class Role : std::uint8_t { Archive, Tables, Table, Columns, Rows, Row, Blob, Skipped };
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
    Cell,
    BlobDigits,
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
      case Role::Row: return Want::Cell;
      case Role::Blob: return Want::BlobDigits;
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
    const auto wanted = expected();
    if (wanted == Want::BlobDigits) throw Departs{};
    if (wanted != Want::Any) throw Unreadable{};
    return true;
  }

  /// The record around the tables must be whole and sound, and the text of the tables, which
  /// runs to the record's closing brace, must match its checksum, before any row is handed on.
  void begin_tables() {
    constexpr unsigned before_tables = (1U << (archive_keys.size() - 1)) - 1;
    if ((frames_.back().seen & before_tables) != before_tables) throw Departs{};
    if (archive_.format != format_tag || archive_.schema_version > archive_format) throw Departs{};
    const auto last = text_.find_last_not_of(" \t\n\r");
    if (last == std::string_view::npos || text_[last] != '}' || last <= tables_start_) {
      throw Departs{};
    }
    checked_text_ = text_.substr(tables_start_, last - tables_start_);
    if (crypto::sha256_hex(checked_text_) != archive_.checksum) throw Departs{};
    sink_->begin(archive_);
  }

  /// Where the sink wants the next cell of the row, or -1.
  int next_place() {
    if (cells_ >= places_.size() || cells_ >= table_->columns.size()) throw Departs{};
    return places_[cells_++];
  }

  bool cell(const Value& value) {
    if (const int place = next_place(); place >= 0) sink_->value(place, value);
    return true;
  }

  bool blob(const std::string& digits) {
    auto& frame = frames_.back();
    if (frame.field != 0) throw Departs{};
    frame.field = 1;
    // The blob's place was taken when its map began.
    sink_->value(places_[cells_ - 1], blob_of(digits));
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
  RowSink* sink_;
  std::size_t consumed_ = 0;
  std::vector<Frame> frames_;
  Archive archive_;
  Table* table_ = nullptr;
  std::string_view table_name_;
  std::size_t rows_start_ = 0;
  std::size_t tables_start_ = 0;
  std::string_view tables_text_;
  std::string_view checked_text_;
  /// Of the table being read: where the sink wants each column's cells.
  std::vector<int> places_;
  /// Cells met so far in the row being read.
  std::size_t cells_ = 0;
};

}  // namespace

Archive read(std::string_view text) {
  Archive archive;
  std::string_view tables_text;
  Outline outline{text};
  // A text that began as an archive is a damaged copy of one, however it goes wrong later.
  const auto refusal = [&] {
    return Refusal(std::string{outline.began_as_archive() ? damaged_archive : not_an_archive});
  };
  try {
    archive = outline.read();
    tables_text = outline.tables_text();
  } catch (const json::Error&) {
    throw refusal();
  } catch (const Unreadable&) {
    throw refusal();
  } catch (const Damaged&) {
    throw Refusal(std::string{damaged_archive});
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

std::optional<Archive> read_rows(std::string_view text, RowSink& sink) {
  Outline outline{text, &sink};
  Archive archive;
  try {
    archive = outline.read();
  } catch (const json::Error&) {
    return std::nullopt;
  } catch (const Unreadable&) {
    return std::nullopt;
  } catch (const Damaged&) {
    return std::nullopt;
  } catch (const Departs&) {
    return std::nullopt;
  }
  // The tables must have ended where the checked text does, with nothing but the record's brace
  // after them.
  const auto tables = outline.tables_text();
  const auto checked = outline.checked_text();
  if (checked.empty() || tables.data() != checked.data() || tables.size() != checked.size()) {
    return std::nullopt;
  }
  return archive;
}

}  // namespace reva::domain::portability
