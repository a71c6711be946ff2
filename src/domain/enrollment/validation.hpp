#pragma once

#include "domain/enrollment/options.hpp"

namespace reva::domain::enrollment {

/// Refuses the first choice that the course does not offer or the desk cannot honour.
void validate_configuration(const EnrollmentConfiguration& chosen,
                            const EnrollmentOptions& offered);

}  // namespace reva::domain::enrollment
