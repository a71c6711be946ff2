#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace reva::bench {

/// How long `work` takes by the wall clock.
double milliseconds(const std::function<void()>& work);

/// Repeated measurements of one thing.
class Samples {
 public:
  void add(double value) { values_.push_back(value); }

  double median() const { return percentile(50); }
  double percentile(std::size_t share) const;

 private:
  std::vector<double> values_;
};

struct Row {
  std::string what;
  std::string on_new_profile;
  std::string on_five_years;
  std::string goal;
  bool met = false;
};

/// Adds a row to the table, which is printed as Markdown when everything has been measured.
void report(Row row);

}  // namespace reva::bench
