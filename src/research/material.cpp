/*
 * Numbers the sources from 1 in the order given, lays each out as a labelled block, and fills a
 * prompt template with the joined blocks and the number of citations to ask for.
 */
#include "research/material.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/embedded.hpp"
#include "base/text.hpp"

namespace reva::research {

std::string format_source_material(std::span<const ResearchSource> sources) {
  constexpr std::size_t most_citations_asked = 3;
  if (sources.empty()) return {};

  std::vector<std::string> blocks;
  for (const auto& source : sources) {
    blocks.push_back(fmt::format("[S{}] {}\nURL: {}\nPUBLISHER: {}\nEXCERPT:\n{}",
                                 blocks.size() + 1, source.title, source.url, source.publisher,
                                 source.excerpt));
  }
  // Two sources ask for two citations, ten ask for three, so the prompt never demands more than it
  // supplies.
  return text::fill(
      embedded::file("prompts/research/source-material.txt"),
      {{"sources", text::join(blocks, "\n\n---\n\n")},
       {"citations", std::to_string(std::min(sources.size(), most_citations_asked))}});
}

}  // namespace reva::research
