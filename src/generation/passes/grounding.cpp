/*
 * Makes sure that a lesson's reading list can be reached and that its text cites the sources it
 * was written from. The links are tidied, tested and completed with the sources, then the
 * citations in the body are counted. If there are too few, one rewrite is requested, after which
 * the quality gate, the count and the reading list all run again. A lesson that still falls short
 * is refused with a GenError.
 */
#include "generation/passes/grounding.hpp"

#include <algorithm>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "generation/passes/gate.hpp"
#include "generation/prompts.hpp"
#include "research/material.hpp"
#include "system/tasks.hpp"

namespace reva::generator {
namespace {

using research::ResearchSource;
using Sources = std::span<const ResearchSource>;

constexpr std::size_t links_checked_at_once = 4;
constexpr std::size_t required_citations = 2;

std::vector<Resource> distinct_links(std::vector<Resource> resources) {
  std::vector<Resource> distinct;
  for (Resource& resource : resources) {
    resource.url = text::trimmed(resource.url);
    // The first entry with a URL wins, and later ones are dropped with their title and reason.
    // URLs are compared after trimming, which is also how they are kept.
    if (!lists::contains(distinct, resource.url, &Resource::url)) {
      distinct.push_back(std::move(resource));
    }
  }
  return distinct;
}

// Works through the links in groups, so ten links are tested as 4, 4 and 2. The caller reads the
// answers by position, so there must be one for each link, in the same order.
std::vector<bool> which_resolve(const LessonJob& job, std::span<const Resource> links) {
  const auto resolves = [&](const Resource& link) {
    return job.generator.researcher().url_resolves(link.url, job.stop);
  };
  std::vector<bool> answers;
  while (!links.empty()) {
    const auto chunk = links.first(std::min(links.size(), links_checked_at_once));
    lists::append(answers, map_in_parallel(chunk, resolves));
    links = links.subspan(chunk.size());
  }
  return answers;
}

Resource reading_for(const ResearchSource& source) {
  return {
      .title = source.title,
      .url = source.url,
      .type = "docs",
      .why = fmt::format("Primary source from {} used to write this lesson.", source.publisher)};
}

/// A link passes through here once for each round of corrections, and is marked only once.
void mark_unreached(Resource& link) {
  constexpr std::string_view mark =
      "(Named by the curriculum; it could not be reached when this lesson was written.)";
  if (link.why.ends_with(mark)) return;
  // The outer trim matters when why is empty, as the format then starts with a space.
  link.why = text::trimmed(fmt::format("{} {}", text::trim(link.why), mark));
}

std::vector<Resource> verified_reading_list(const LessonJob& job, std::vector<Resource> resources,
                                            Sources sources,
                                            std::span<const std::string> curriculum_links) {
  auto links = distinct_links(std::move(resources));
  const auto resolves = which_resolve(job, links);
  std::vector<Resource> verified;
  for (std::size_t index = 0; index < links.size(); ++index) {
    Resource& link = links[index];
    if (!resolves[index]) {
      // A link the model added is dropped when it fails, but one the curriculum names is kept with
      // a mark. The curriculum's links are trimmed for the comparison because link.url already is.
      if (!lists::contains(curriculum_links, link.url, text::trim)) {
        job.generator.say("research: dropped unverifiable link " + link.url);
        continue;
      }
      job.generator.say(fmt::format(
          "research: kept curriculum link {} although it could not be reached", link.url));
      mark_unreached(link);
    }
    verified.push_back(std::move(link));
  }
  // Sources missing from the list are added without a test of their own. One whose link was
  // dropped above therefore returns with the entry that reading_for makes.
  for (const ResearchSource& source : sources) {
    if (!lists::contains(verified, source.url, &Resource::url)) {
      verified.push_back(reading_for(source));
    }
  }
  return verified;
}

// Counts the sources that are cited, not the citations: one source named five times counts once.
// Slashes at the end of its URL are ignored, so a source ending in "guide/" is also found where
// the text has "guide".
std::size_t citation_count(std::string_view body, Sources sources) {
  return static_cast<std::size_t>(std::ranges::count_if(sources, [&](const ResearchSource& source) {
    return body.contains(source.url.substr(0, source.url.find_last_not_of('/') + 1));
  }));
}

std::string citation_prompt(const LessonJob& job, std::string_view body, Sources sources) {
  const auto listed = [](const ResearchSource& source) {
    return fmt::format("- {} ({})", source.url, source.title);
  };
  return prompt("lesson/repairs/citations",
                {{"CONTEXT", job.context},
                 {"SOURCES", text::join(lists::map(sources, listed), "\n")},
                 {"MATERIAL", research::format_source_material(sources)},
                 {"REQUIRED", std::to_string(required_citations)},
                 {"BODY", body}});
}

}  // namespace

GeneratedCourse ensure_source_grounding(const LessonJob& job, GeneratedCourse lesson,
                                        Sources sources,
                                        std::span<const std::string> curriculum_links) {
  // Captures lesson by reference, so the second call works on the lesson as it stands after the
  // correction.
  const auto verify_reading_list = [&] {
    lesson.resources =
        verified_reading_list(job, std::move(lesson.resources), sources, curriculum_links);
  };
  verify_reading_list();
  const auto cited = citation_count(lesson.markdown, sources);
  // With fewer than two sources the rule could not be met, so it is not applied.
  if (sources.size() < required_citations || cited >= required_citations) return lesson;

  job.report(
      fmt::format("cited only {} of {} required retrieved source(s); requesting one same-provider "
                  "citation correction",
                  cited, required_citations));
  lesson.markdown = job.write(citation_prompt(job, lesson.markdown, sources), whole_body_timeout);
  // The answer replaces the whole body, so it has to pass the fixed checks again.
  lesson = ensure_course_quality(job, std::move(lesson));
  // Counted after the gate, because its repairs may rewrite the body and lose a citation.
  if (const auto now_cited = citation_count(lesson.markdown, sources);
      now_cited < required_citations) {
    throw GenError::review_failed(
        fmt::format("{} still cites only {} of the {} retrieved sources it must attribute, after "
                    "one same-provider correction",
                    job.context, now_cited, required_citations));
  }
  // The gate may have had the metadata made anew, which can bring in links that were not tested.
  verify_reading_list();
  return lesson;
}

}  // namespace reva::generator
