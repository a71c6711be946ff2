#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include "base/enums.hpp"
#include "base/events.hpp"
#include "generation/generator.hpp"
#include "storage/feed.hpp"
#include "storage/sqlite.hpp"

/// Turning a prepared lesson into a two-host dialogue and voicing it, as a background job.
namespace reva::audio {

enum class NarrationStatus { Writing, Rendering, Ready, Failed };
BOOST_DESCRIBE_ENUM(NarrationStatus, Writing, Rendering, Ready, Failed)

/// `error` says why a narration that was asked for could not even begin its record.
struct AudioNotice {
  std::string session_id;
  NarrationStatus status = NarrationStatus::Writing;
  std::optional<std::string> error;
};
BOOST_DESCRIBE_STRUCT(AudioNotice, (), (session_id, status, error))

/// A session's listening record changed.
inline constexpr Event<AudioNotice> audio_state{"audio:state"};

/// What narration uses of the desk.
struct Desk {
  db::Database& db;
  const Generator& generator;
  fs::path data_dir;
  execution_log::Feed feed;
  EventSink& events;
};

/// Who wants a narration: the class, which listens to its lessons; the learner, who asked; or the
/// desk's start, which makes again one that the end of the last run cut off.
enum class Asked { ByClass, ByLearner, AfterCutOff };

/// Writes and voices the session's dialogue, unless the class does not listen and the learner
/// did not ask, or a narration is under way or done. One done with an engine the class has since
/// left is voiced again with the class's when the learner asks. One cut off is made again while
/// its record still reads as under way. Throws the text of a failure, which the record keeps once
/// it exists and "audio:state" tells before it does.
void prepare_for_session(const Desk& desk, std::string_view session_id, Asked asked,
                         const std::stop_token& stop);

/// The numbers that size a conversation for a lesson of so many minutes.
struct ConversationSize {
  std::uint32_t listen_minutes;
  std::uint32_t words;
  std::string turns;
};
ConversationSize conversation_size(std::uint32_t minutes);

}  // namespace reva::audio
