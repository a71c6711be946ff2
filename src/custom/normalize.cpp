/*
 * Brings a draft into the form the rest of the code expects: trimmed and scrubbed prose, bare
 * hosts, the four stages in order, and slugs in one spelling. `normalize` settles the course's own
 * fields first, then the topics, then the prerequisites that refer to them. It repairs or drops
 * what it can and reports no errors, and it does not make repeated topic slugs unique.
 */
#include "custom/normalize.hpp"

#include <map>

#include "base/text.hpp"
#include "generation/prose/scrub.hpp"

namespace reva::domain::custom {
namespace {

constexpr std::string_view phases[] = {"foundations", "mechanisms", "production", "synthesis",
                                       "elective"};

void clean(std::string& text) { text = prose::scrub(text::trim(text)); }

void clean_all(std::vector<std::string>& entries) {
  // Cleaning comes before the removal, so an entry of nothing but spaces goes too.
  for (auto& entry : entries) clean(entry);
  std::erase_if(entries, [](const std::string& entry) { return entry.empty(); });
}

/// Keeps the first of each run of equal neighbours.
void drop_repeats(std::vector<std::string>& entries) {
  const auto [first, last] = std::ranges::unique(entries);
  entries.erase(first, last);
}

std::string bare_host(std::string_view entry) {
  std::string_view host = text::trim(entry);
  while (host.starts_with("https://")) host.remove_prefix(8);
  while (host.starts_with("http://")) host.remove_prefix(7);
  while (host.ends_with('/')) host.remove_suffix(1);
  return text::lower(host);
}

std::vector<std::string> bare_hosts(const std::vector<std::string>& hosts) {
  std::vector<std::string> bare;
  for (const auto& entry : hosts) {
    if (auto host = bare_host(entry); !host.empty()) bare.push_back(std::move(host));
  }
  drop_repeats(bare);
  return bare;
}

/// The four stages, with the draft's own label for each where it gave one.
std::vector<catalog::OwnedEntryPoint> stages(const std::vector<catalog::OwnedEntryPoint>& given) {
  std::map<std::string, std::string, std::less<>> labels;
  for (const auto& stage : given) {
    std::string label = stage.label;
    clean(label);
    // When a stage is given twice, the later label wins. An id outside the four stages is never
    // looked up, so it drops out.
    labels.insert_or_assign(stage.id, std::move(label));
  }
  auto stages = default_stages();
  for (auto& stage : stages) {
    const auto own = labels.find(stage.id);
    // A label that is blank after cleaning leaves the default in place.
    if (own != labels.end() && !own->second.empty()) stage.label = own->second;
  }
  return stages;
}

void clean_brief(db::CurriculumBrief& brief) {
  // The match is exact; an empty or unknown phase puts the topic in the first stage.
  if (std::ranges::find(phases, brief.phase) == std::end(phases)) brief.phase = "foundations";
  clean(brief.learner_outcome);
  clean(brief.production_scenario);
  clean(brief.evidence);
  clean(brief.artifact);
  clean_all(brief.mechanisms);
  clean_all(brief.misconceptions);
  // Addresses are trimmed but not scrubbed, since a change made for prose could break them.
  for (auto& source : brief.primary_sources) source = text::trim(source);
  std::erase_if(brief.primary_sources, [](const std::string& source) { return source.empty(); });
  brief.related_concepts.clear();
}

using Renames = std::map<std::string, std::string, std::less<>>;

void clean_topic(DraftTopic& topic, Renames& renames) {
  std::string slug = slugify(text::is_blank(topic.slug) ? topic.title : topic.slug);
  // Records the slug as the draft wrote it, so this must happen before the next line overwrites
  // it. A topic "Borrow Checker" is then found by prerequisites that use that same spelling.
  renames.insert_or_assign(topic.slug, slug);
  topic.slug = std::move(slug);
  clean(topic.title);
  clean(topic.category);
  if (topic.category.empty()) topic.category = "fundamentals";
  clean_brief(topic.curriculum);
}

void rewrite_prereqs(std::vector<std::string>& prereqs, const Renames& renames) {
  for (auto& prereq : prereqs) {
    const auto renamed = renames.find(prereq);
    // A prerequisite that matches no topic's old slug is still put into slug form and kept, unless
    // nothing is left of it.
    prereq = renamed != renames.end() ? renamed->second : slugify(prereq);
  }
  std::erase_if(prereqs, [](const std::string& prereq) { return prereq.empty(); });
  // Runs after the empty ones are gone, so equal slugs that stood on either side of one are now
  // neighbours and merge.
  drop_repeats(prereqs);
}

}  // namespace

CourseDraft normalize(CourseDraft draft) {
  // The class's names are shown as the learner gave them, a dash included: only prose is scrubbed.
  for (auto* name : {&draft.label, &draft.native_label, &draft.short_code}) {
    *name = text::trimmed(*name);
  }
  for (auto* field :
       {&draft.title, &draft.summary, &draft.context, &draft.outcome, &draft.environment}) {
    clean(*field);
  }
  draft.short_code = text::upper(draft.short_code);
  // Tested after cleaning, so a title of spaces also takes the label, which comes over unscrubbed.
  if (draft.title.empty()) draft.title = draft.label;
  draft.source_hosts = bare_hosts(draft.source_hosts);
  draft.entry_points = stages(draft.entry_points);

  Renames renames;
  for (auto& topic : draft.topics) clean_topic(topic, renames);
  // Needs a loop of its own: a topic may name one that stands later in the list, so all the
  // renames must be known first.
  for (auto& topic : draft.topics) rewrite_prereqs(topic.prereqs, renames);
  return draft;
}

}  // namespace reva::domain::custom
