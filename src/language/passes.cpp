/*
 * Holds the fixed table of passes and maps a lesson's phase to an entry, starting over when the
 * phase runs past the end. Grading and the lesson text both look up their pass here, so they agree
 * on its kind and on the words shown to the learner.
 */
#include "language/passes.hpp"

#include <array>

#include "catalog/languages/curriculum.hpp"

namespace reva::language {
namespace {

// Position decides which phase gets an entry: phase 1 takes the first. Each kind with a
// counts_when text also has its own case in did_required_work in the grading code, and the two
// have to agree, since the text by itself enforces nothing.
constexpr std::array cycle{
    Pass{.kind = PassKind::NoticeAndUnderstand,
         .name = "notice and understand",
         .guidance = "Read the dialogue for the situation first. Notice recurring chunks before "
                     "analysing individual words."},
    Pass{.kind = PassKind::FormAndMeaning,
         .name = "form and meaning",
         .guidance = "Compare the examples and say what changes. Build the grammar rule from the "
                     "pattern, then verify it against the notes."},
    Pass{.kind = PassKind::GuidedInteraction,
         .name = "guided interaction",
         .guidance = "Treat every model line as one turn in a real exchange. Substitute your own "
                     "details and answer aloud."},
    Pass{.kind = PassKind::ListeningTransfer,
         .name = "listening transfer",
         .guidance = "Listen without reading once, write the words you catch, then listen again "
                     "with the transcript.",
         .counts_when = "Play the model exchange at least once so listening evidence exists.",
         .strand = strand::listening},
    Pass{.kind = PassKind::WrittenProduction,
         .name = "written production",
         .guidance = "Use the target phrases to produce a short useful message. Prefer clear, "
                     "level-appropriate language over translation word by word.",
         .counts_when = "Write at least 12 words for the writing prompt.",
         .strand = strand::writing},
    Pass{.kind = PassKind::SpokenProduction,
         .name = "spoken production",
         .guidance = "Rehearse once, then speak without reading. Record yourself if possible and "
                     "check whether the task is understandable.",
         .counts_when = "Say the speaking task aloud and mark it done.",
         .strand = strand::spoken_production},
    Pass{.kind = PassKind::IntegratedRetrieval,
         .name = "integrated retrieval",
         .guidance = "Retrieve the language in a changed situation. Explain why each answer fits "
                     "before checking the feedback.",
         .counts_when = "Answer at least four of five checks and add one production sample "
                        "(writing or speaking)."},
};

}  // namespace

const Pass& pass_of(std::int64_t phase) {
  // A stored phase can be any number, so the remainder is taken before anything is subtracted.
  constexpr auto length = std::ssize(cycle);
  // Phases 1 to 7 give the indexes 0 to 6, and 8 gives 0 again. The length is added because the
  // remainder of a negative number is negative or zero in C++: phase 0 gives (0 - 1 + 7) % 7 = 6,
  // and phase -1 gives 5.
  return cycle[static_cast<std::size_t>((phase % length - 1 + length) % length)];
}

}  // namespace reva::language
