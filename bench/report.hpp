#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace reva::bench {

/// Whether this is the short run (`bench/run --short`) that CI makes of every row: small profiles
/// and few rounds, so that a row that breaks fails CI. Its figures say nothing of the goals.
bool short_run();
/// `full` in the whole run, `brief` in the short one.
template <class Value>
Value sized(Value full, Value brief) {
  return short_run() ? brief : full;
}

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
