/*
 * Redraws a labelled progress bar in place on standard error after each Update, only when standard
 * error is a terminal, and erases it on destruction.
 */
#include "tools/progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace ruvik::cli {

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)), shown_(::isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
  // Returns to column start and clears the line.
  if (drawn_) std::fputs("\r\033[K", stderr);
}

void ProgressBar::Update(size_t done, size_t total) {
  if (!shown_ || total == 0) return;
  constexpr size_t kWidth = 30;
  // Example: done 7, total 20 gives 7*30/20 = 10 filled cells.
  const size_t filled = done * kWidth / total;
  std::string bar(filled, '#');
  bar.append(kWidth - filled, '.');
  std::fprintf(stderr, "\r%s [%s] %zu/%zu", label_.c_str(), bar.c_str(), done, total);
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace ruvik::cli
