// The reading of an archive split in two: a thread parses the text into batches of rows, which the
// caller's thread hands to the sink, a few batches behind.

#include "portability/beside.hpp"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>

namespace reva::domain::portability {
namespace {

/// About this much text is gathered before a batch is handed over, and so many wait at most.
constexpr std::size_t batch_bytes = std::size_t{1} << 20;
constexpr std::size_t batches_ahead = 16;

/// A value whose text or bytes lie in its batch's `bytes`.
struct Stored {
  std::size_t offset = 0;
  std::size_t size = 0;
};
struct StoredBlob : Stored {};
using Held = std::variant<std::nullopt_t, std::int64_t, double, Stored, StoredBlob>;

struct Event {
  enum class Kind : std::uint8_t { Begin, Table, Value, Row };
  Kind kind;
  int place = 0;
  Held value = std::nullopt;
};

struct Batch {
  std::vector<Event> events;
  std::string bytes;
  std::optional<Archive> begun;
  std::vector<std::pair<std::string, std::vector<std::string>>> tables;
};

/// The reading was stopped from the other side.
struct Stopped {};

/// Batches from the parsing thread to the caller's, in order.
class Queue {
 public:
  /// Waits while the queue is full; throws `Stopped` once the taker gave up.
  void put(Batch batch) {
    std::unique_lock lock{mutex_};
    room_.wait(lock, [&] { return stopped_ || batches_.size() < batches_ahead; });
    if (stopped_) throw Stopped{};
    batches_.push_back(std::move(batch));
    ready_.notify_one();
  }
  /// Nothing once the putter is done and every batch was taken.
  std::optional<Batch> take() {
    std::unique_lock lock{mutex_};
    ready_.wait(lock, [&] { return closed_ || !batches_.empty(); });
    if (batches_.empty()) return std::nullopt;
    auto batch = std::move(batches_.front());
    batches_.pop_front();
    room_.notify_one();
    return batch;
  }
  void close() {
    const std::scoped_lock lock{mutex_};
    closed_ = true;
    ready_.notify_one();
  }
  void stop() {
    const std::scoped_lock lock{mutex_};
    stopped_ = true;
    room_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<Batch> batches_;
  bool closed_ = false;
  bool stopped_ = false;
};

/// The parsing side's sink: keeps every cell, since which ones the real sink wants is for it to
/// say on its own thread.
class Gathering final : public RowSink {
 public:
  explicit Gathering(Queue& queue) : queue_(queue) {}

  void begin(const Archive& archive) override {
    batch_.begun = archive;
    batch_.events.push_back({Event::Kind::Begin});
  }

  std::vector<int> table(std::string_view name, const std::vector<std::string>& columns) override {
    batch_.tables.emplace_back(std::string{name}, columns);
    batch_.events.push_back({Event::Kind::Table, static_cast<int>(batch_.tables.size() - 1)});
    std::vector<int> places(columns.size());
    std::iota(places.begin(), places.end(), 0);
    return places;
  }

  void value(int place, const Value& value) override {
    const auto held = std::visit(
        [&](const auto& given) -> Held {
          using Given = std::remove_cvref_t<decltype(given)>;
          if constexpr (std::same_as<Given, std::string_view>) {
            return Stored{keep(given), given.size()};
          } else if constexpr (std::same_as<Given, db::Blob>) {
            return StoredBlob{{keep(given.bytes), given.bytes.size()}};
          } else {
            return given;
          }
        },
        value);
    batch_.events.push_back({Event::Kind::Value, place, held});
  }

  void row() override {
    batch_.events.push_back({Event::Kind::Row});
    if (batch_.bytes.size() + batch_.events.size() * sizeof(Event) >= batch_bytes) hand_over();
  }

  void hand_over() {
    if (batch_.events.empty()) return;
    queue_.put(std::exchange(batch_, {}));
  }

 private:
  std::size_t keep(std::string_view text) {
    const auto offset = batch_.bytes.size();
    batch_.bytes.append(text);
    return offset;
  }

  Queue& queue_;
  Batch batch_;
};

/// Hands a batch's events to the sink, each cell to the place the sink chose for its column.
void replay(const Batch& batch, RowSink& sink, std::vector<int>& places) {
  for (const auto& event : batch.events) {
    switch (event.kind) {
      case Event::Kind::Begin: sink.begin(*batch.begun); break;
      case Event::Kind::Table: {
        const auto& [name, columns] = batch.tables.at(static_cast<std::size_t>(event.place));
        places = sink.table(name, columns);
        break;
      }
      case Event::Kind::Value: {
        const int place = places.at(static_cast<std::size_t>(event.place));
        if (place < 0) break;
        std::visit(
            [&](const auto& held) {
              using Kept = std::remove_cvref_t<decltype(held)>;
              if constexpr (std::same_as<Kept, Stored>) {
                sink.value(place, std::string_view{batch.bytes}.substr(held.offset, held.size));
              } else if constexpr (std::same_as<Kept, StoredBlob>) {
                sink.value(place, db::Blob{batch.bytes.substr(held.offset, held.size)});
              } else {
                sink.value(place, held);
              }
            },
            event.value);
        break;
      }
      case Event::Kind::Row: sink.row(); break;
    }
  }
}

}  // namespace

std::optional<Archive> read_rows_beside(std::string_view text, RowSink& sink) {
  Queue queue;
  std::optional<Archive> archive;
  std::exception_ptr failed;
  std::jthread parsing{[&] {
    try {
      Gathering gathering{queue};
      archive = read_rows(text, gathering);
      gathering.hand_over();
    } catch (const Stopped&) {
    } catch (...) {
      failed = std::current_exception();
    }
    queue.close();
  }};
  // The parsing ends, and is joined, whichever way this side leaves.
  struct Ending {
    Queue& queue;
    std::jthread& parsing;
    ~Ending() {
      queue.stop();
      if (parsing.joinable()) parsing.join();
    }
  } ending{queue, parsing};
  std::vector<int> places;
  while (auto batch = queue.take()) replay(*batch, sink, places);
  queue.stop();
  parsing.join();
  if (failed) std::rethrow_exception(failed);
  return archive;
}

}  // namespace reva::domain::portability
