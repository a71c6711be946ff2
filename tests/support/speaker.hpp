#pragma once

#include <string>
#include <vector>

namespace reva::test {

/// Stands in for the programs through which the desk reaches the sound output, on either system.
class Speaker {
 public:
  Speaker();

  bool muted() const;
  void set_muted(bool muted) const;
  bool comes_to_be_muted(bool muted) const;

  /// "alert" for each alert sound that began, and the sentences that were spoken, in order.
  std::vector<std::string> heard() const;
  /// Makes every alert from now on last until it is stopped.
  void hold_alerts() const;
  /// How many such alerts sound at this moment.
  int alerts_sounding() const;
};

}  // namespace reva::test
