#include "audio/record.hpp"
#include "base/files.hpp"
#include "base/lists.hpp"
#include "base/product.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "catalog/catalog.hpp"
#include "commands/areas.hpp"
#include "commands/export_folders.hpp"
#include "commands/setting_readers.hpp"
#include "custom/publish.hpp"
#include "focus/coordinator.hpp"
#include "platform/folders.hpp"
#include "platform/opener.hpp"
#include "portability/kept_from_restoring.hpp"
#include "portability/lesson_csv.hpp"
#include "portability/lesson_document.hpp"
#include "portability/preview.hpp"
#include "portability/profile.hpp"
#include "research/search_settings.hpp"
#include "shell/notices.hpp"
#include "shell/state.hpp"
#include "shell/wakeups.hpp"
#include "storage/backup.hpp"
#include "storage/copy.hpp"
#include "system/tasks.hpp"

namespace reva::commands::portability {

using domain::portability::ArchiveSummary;

struct ExportResult {
  std::string path;
  ArchiveSummary summary;
};
BOOST_DESCRIBE_STRUCT(ExportResult, (), (path, summary))

struct ImportResult {
  std::uint64_t rows = 0;
  std::string backup_path;
  ArchiveSummary summary;
  /// The settings that steer the desk, which this desk kept its own of, in plain words.
  std::vector<std::string> left_out;
};
BOOST_DESCRIBE_STRUCT(ImportResult, (), (rows, backup_path, summary, left_out))

/// What the exports folder holds: every file in it and its class folders.
struct ExportUsage {
  std::string folder;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};
BOOST_DESCRIBE_STRUCT(ExportUsage, (), (folder, files, bytes))

struct LessonFileResult {
  std::string path;
  std::string file_name;
  /// Where it is, as the learner reads it.
  std::string folder;
  std::string title;
  std::uint64_t questions = 0;
  bool answer_key = false;
};
BOOST_DESCRIBE_STRUCT(LessonFileResult, (), (path, file_name, folder, title, questions, answer_key))

namespace {

std::string path_text(const fs::path& path) { return unicode::lossy(path.string()); }

/// On a connection of its own and in one reading of the database, so that the desk's own one goes
/// on answering and writing beside it.
ExportResult export_profile(AppState& state, std::stop_token stop) {
  Connection db{state.database_file(), Connection::Mode::ReadWrite};
  auto [text, summary] = [&] {
    const Transaction reading{db, Transaction::Mode::Deferred};
    return domain::portability::export_text(db, product::version, time::now());
  }();
  // What was written beside the reading waited in the log of writes for it to end.
  db::empty_write_log(db);
  throw_if_stopped(stop);
  const auto folder = export_directory(state);
  files::make_private_folder(folder);
  const auto name =
      fmt::format("vellacord-desk-{}.json", time::format(time::local_now(), "%Y%m%d-%H%M%S"));
  // It holds the escape phrase and every answer.
  const auto written = files::write_new(folder / name, text, files::owner_only);
  return {path_text(written), std::move(summary)};
}

/// Links are not followed: what they name is not the desk's.
ExportUsage get_export_usage(AppState& state, std::stop_token) {
  const auto folder = export_directory(state);
  ExportUsage usage{.folder = platform::shown_path(folder)};
  std::error_code error;
  for (fs::recursive_directory_iterator entry{folder, error}, end; !error && entry != end;
       entry.increment(error)) {
    if (!entry->is_regular_file(error) || entry->is_symlink(error)) continue;
    const auto size = entry->file_size(error);
    if (error) continue;
    ++usage.files;
    usage.bytes += size;
  }
  return usage;
}

/// The import's own checks, tried on a copy of the database and rolled back, so that what they
/// refuse is said before any choice; and what the import would change, read from that copy. The
/// desk's own connection is free all the while.
domain::portability::Preview inspect_archive(AppState& state, std::stop_token stop,
                                             const std::string& document) {
  using namespace domain::portability;
  const auto archive = read(document);
  const auto scratch = storage::migrations::scratch_file(state.database_file(), "preview");
  storage::PartialCopy copy{scratch};
  copy.fill_from(state.database_file());
  throw_if_stopped(stop);
  Connection db{scratch, Connection::Mode::ReadWrite};
  if (auto refused = trial(db, document, time::now())) {
    return {.summary = summarize(archive), .refused = std::move(refused)};
  }
  throw_if_stopped(stop);
  return preview(db, archive, setting_readers());
}

/// What the desk keeps in memory from the database, read again after a restore replaced it, all
/// of it in place before the import answers. `restored` is the restore's own connection, which may
/// write while the desk's own one refuses to.
void reload_from_database(AppState& state, Connection& restored) {
  {
    auto db = state.db.lock();
    const auto shipped = catalog::built_in();
    std::vector<std::string> own;
    for (const auto* course : catalog::all()) {
      if (!lists::find(shipped, course->id, &catalog::CourseDefinition::id)) {
        own.push_back(course->id);
      }
    }
    for (const auto& id : own) catalog::unregister_custom(id);
    domain::custom::load_published(db);
    state.selection.reload(db);
  }
  state.clear_chat_threads();
  // The search keys live in the keyring, which may wait: the import runs off the window thread.
  state.researcher.set_search(search::load(restored));
  shell::reconcile_wakeups(state);
}

/// The backups made before imports; those made before upgrades are all kept.
constexpr std::string_view before_import = "before-import";
constexpr std::size_t kept_backups = 3;

/// What every write of the desk's own answers while a restore runs.
constexpr std::string_view being_restored =
    "your profile is being restored; try again when it is done";

/// From the moment a restore is asked for, before its archive is read, it is the desk's one
/// writer: nothing answered from then on lands in the database that it replaces, no lesson opens,
/// no tutor's lesson is published and no tutor work begins. Reads go on answering from the
/// database as it was. What was under way before is read once nothing more can begin.
std::shared_ptr<Claim> claim_desk(AppState& state) {
  // A second restore is a write like any other while the first stands.
  if (state.db.lock()->refuses_writes())
    return std::make_shared<Claim>(std::string{being_restored});
  auto sole_writer =
      std::make_shared<Claim>(state.db, state.tutor_work, std::string{being_restored});
  if (auto refused = domain::portability::kept_from_restoring(state.db.lock(), state.tutor_work)) {
    return std::make_shared<Claim>(std::move(*refused));
  }
  return sole_writer;
}

ImportResult import_profile(AppState& state, std::stop_token, Claim& sole_writer,
                            const std::string& document,
                            const std::optional<domain::portability::Taken>& take) {
  sole_writer.require();
  // The copy is made once the archive passed every check, just before the restore commits: the
  // database still reads as it was. A refused archive makes none and prunes none.
  fs::path backup;
  const auto copy_database = [&] {
    try {
      backup = storage::migrations::publish_backup(state.database_file(), before_import);
    } catch (const std::exception& failure) {
      throw Refusal("the profile was not touched: {}", failure.what());
    }
  };
  // On a connection of its own: until the commit, the desk's own one goes on reading and answering
  // from the database as it was.
  Connection db{state.database_file(), Connection::Mode::ReadWrite};
  auto restored = [&] {
    try {
      return domain::portability::restore(db, document, time::now(), copy_database,
                                          take.value_or(domain::portability::Taken{}));
    } catch (...) {
      // The commit failed after the copy: nothing changed, so no copy stands for it.
      if (!backup.empty()) storage::discard_database(backup);
      throw;
    }
  }();
  audio::fail_imported(db);
  audio::adopt_imported(db, state.data_dir);
  enforcement::pause_restored(db, time::now());
  storage::migrations::prune_backups(state.database_file(), before_import, kept_backups);
  reload_from_database(state, db);
  // The log of writes holds the whole profile twice over, the old rows and the new.
  db::empty_write_log(db);
  sole_writer.release();
  // Told apart from other changes: every screen reads again what it holds of the profile.
  shell::announce(state, Json{{"refresh", true}, {"restored", true}});
  return {restored.rows, path_text(backup), std::move(restored.summary),
          std::move(restored.left_out)};
}

void reveal_export(AppState& state, std::stop_token stop, const std::string& path) {
  platform::reveal(made_export(state, path), std::move(stop));
}

lesson_export::LessonDocument get_lesson_document(AppState& state, const std::string& source,
                                                  const std::string& owner_id) {
  return lesson_export::document(state.db.lock(), source, owner_id);
}

LessonFileResult file_result(const fs::path& path, const lesson_export::LessonDocument& document) {
  return {.path = path_text(path),
          .file_name = path_text(path.filename()),
          .folder = platform::shown_path(path.parent_path()),
          .title = document.title,
          .questions = document.questions.size(),
          .answer_key = document.answer_key};
}

/// Files the lesson's export beside its others, never over one of them.
LessonFileResult save_lesson_file(AppState& state, const lesson_export::LessonDocument& document,
                                  std::string_view extension, std::string_view content) {
  const auto folder = lesson_directory(state, document.class_label);
  files::make_private_folder(folder.parent_path());
  files::make_private_folder(folder);
  const auto written = files::write_new(fresh_path(folder, document.file_stem, extension), content,
                                        files::owner_only);
  return file_result(written, document);
}

LessonFileResult export_lesson_csv(AppState& state, const std::string& source,
                                   const std::string& owner_id) {
  const auto document = get_lesson_document(state, source, owner_id);
  return save_lesson_file(state, document, "csv", document.csv());
}

/// A header's value, when it has one of nothing but printable ASCII and tabs.
std::string header(const RawRequest& request, const std::string& name) {
  const auto found = request.headers.find(name);
  const bool clean = found != request.headers.end() &&
                     std::ranges::all_of(
                         found->second, [](char c) { return c == '\t' || (c >= ' ' && c <= '~'); });
  if (!clean) throw Refusal("missing {} header", name);
  return found->second;
}

LessonFileResult save_lesson_pdf(AppState& state, const RawRequest& request) {
  const auto source = header(request, "x-lesson-source");
  const auto owner_id = header(request, "x-lesson-owner");
  if (!request.body) throw Refusal("the PDF must be sent as bytes");
  const auto& bytes = *request.body;
  if (!bytes.starts_with("%PDF-")) throw Refusal("that is not a PDF document");
  const auto document = get_lesson_document(state, source, owner_id);
  return save_lesson_file(state, document, "pdf", bytes);
}

}  // namespace
}  // namespace reva::commands::portability

namespace reva::commands {

void add_portability(Table& table) {
  using namespace portability;
  table.async("export_profile", export_profile);
  table.async("get_export_usage", get_export_usage);
  table.async("inspect_archive", inspect_archive, {"document"});
  table.async("import_profile", import_profile, claim_desk, {"document", "take"});
  table.async("reveal_export", reveal_export, {"path"});
  table.sync("get_lesson_document", get_lesson_document, {"source", "ownerId"});
  table.sync("export_lesson_csv", export_lesson_csv, {"source", "ownerId"});
  table.sync("save_lesson_pdf", save_lesson_pdf);
}

}  // namespace reva::commands
