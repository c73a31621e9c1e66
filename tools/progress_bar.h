// A one-line progress bar on standard error, drawn only when standard error
// is a terminal (no packaged C++ progress bar library exists in Debian 12).
#pragma once

#include <cstddef>
#include <string>

namespace ruvik::cli {

class ProgressBar {
 public:
  explicit ProgressBar(std::string label);
  ~ProgressBar();  // clears the line it drew
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  bool Shown() const { return shown_; }
  void Update(size_t done, size_t total);

 private:
  std::string label_;
  bool shown_;
  bool drawn_ = false;
};

}  // namespace ruvik::cli
