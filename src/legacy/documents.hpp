#pragma once

#include <string_view>

#include "domain/sessions/records.hpp"
#include "legacy/inspect.hpp"

/// What a finished day of the earlier daily routine looks like as a study session.
namespace reva::storage::primary_import {

domain::sessions::PlanSession plan_of(const PrimaryRecord& record,
                                      const domain::enrollment::CourseReference& course,
                                      domain::enrollment::FocusPolicy focus_policy);

domain::sessions::CheckpointBody saved_work_of(const PrimaryRecord& record);

/// The lesson that the day showed, or a record of its quiz if it had none.
domain::sessions::PreparedLesson lesson_of(const LegacyTables& tables, const PrimaryRecord& record,
                                           std::string_view imported_at);

Json outcome_of(const PrimaryRecord& record);

}  // namespace reva::storage::primary_import
