#pragma once

#include "storage/error.hpp"

namespace reva::db {

/// Reads a record out of a free-form value that came from storage; damage is a storage error.
template <class T>
T from_value(const Json& value) {
  try {
    return json::from_value<T>(value);
  } catch (const json::Error& error) {
    throw DbError::json(error.what());
  }
}

}  // namespace reva::db
