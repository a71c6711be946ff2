#pragma once

/// The desk's one JSON reader and writer. See json/record.hpp for how a record is declared.

#include "base/json/read.hpp"
#include "base/json/value.hpp"
#include "base/json/write.hpp"
