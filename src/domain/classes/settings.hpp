#pragma once

#include <optional>
#include <string_view>

#include "domain/classes/paths.hpp"

/// The live configuration of a class. Changing it never touches a path revision.
namespace reva::domain::classes {

/// Nothing when the course has no class.
std::optional<enrollment::EnrollmentConfiguration> current_configuration(
    Connection& db, std::string_view course_id);

/// Copies the programme's settings into the course's class, if it has one, and settles its status.
void sync_configuration(Connection& db, std::string_view course_id, Instant now);

/// Every class that the desk has, and every programme whose tutor the learner took up, takes the
/// desk's tutor, and so do their lessons not yet written: for a desk set up only now, whose
/// classes came from an archive with no tutor chosen here.
void take_desk_tutor(Connection& db, Instant now);

/// The current path. A course without a class gets one that starts at the foundations, with its
/// programme's settings; one that the learner is still enrolling in is refused.
AcceptedPath ensure_default_path(Connection& db, std::string_view course_id, std::string_view today,
                                 Instant now);

/// Both make the default class if need be, and return the configuration as it is then stored.
enrollment::EnrollmentConfiguration set_focus_policy(Connection& db, std::string_view course_id,
                                                     enrollment::FocusPolicy policy,
                                                     std::string_view today, Instant now);
enrollment::EnrollmentConfiguration set_audio_preference(Connection& db, std::string_view course_id,
                                                         const enrollment::AudioPreference& audio,
                                                         std::string_view today, Instant now);

}  // namespace reva::domain::classes
