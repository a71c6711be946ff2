#pragma once

#include <stop_token>
#include <string>

#include "generation/lesson/budget.hpp"
#include "generation/lesson/records.hpp"
#include "generation/profile.hpp"
#include "storage/brief.hpp"

namespace reva::generator {

class Generator;

/// What an engineering lesson is written from.
struct LessonRequest {
  /// The class's teaching instructions, which open the prompt.
  std::string contract;
  std::string title;
  std::string category;
  /// What is known of the learner; may be empty.
  std::string dossier;
  std::string course_id;
  db::CurriculumBrief brief;
  LessonBudget budget;
  GenerationProfile profile;
};

/// Researches, writes, checks and audits one lesson, all on the profile's runner, and stores
/// nothing. What comes back has passed every fixed check; otherwise this throws `GenError`.
GeneratedCourse generate_classroom_course(const Generator& desk_generator,
                                          const LessonRequest& request, std::stop_token stop);

}  // namespace reva::generator
