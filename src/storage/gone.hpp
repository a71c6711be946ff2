#pragma once

#include "base/error.hpp"

/// The desk's answer for a record that a page may still show after it left the desk, as when a
/// restore replaced the profile with one that lacks it: the one reader of each kind of record
/// refuses in these words, so every call that reaches it does.
namespace reva::db {

inline Refusal lesson_gone() {
  return Refusal("This lesson is no longer on this desk. Open Classes to see what is.");
}

inline Refusal appointment_gone() {
  return Refusal("This appointment is no longer on this desk. Open Today to see what is.");
}

inline Refusal class_gone() {
  return Refusal("This class is no longer on this desk. Open Classes to see what is.");
}

/// A check's round, which a page may answer or submit after the check left the desk.
inline Refusal check_gone() {
  return Refusal("This check is no longer on this desk. Open Classes to see what is.");
}

/// An enrolment being set up, with its starting point and placement check.
inline Refusal enrolment_gone() {
  return Refusal("This enrolment is no longer on this desk. Open Classes to see what is.");
}

}  // namespace reva::db
