// A time limit for one fuzz input, by its size: the work a description, its answers or its
// arguments cause grows with their length, so an input that takes far longer than its length
// warrants shows a loop that grows faster (a search that restarts, a copy per character). The
// limit is generous enough for the sanitizers of the fuzz build and for the few inputs that
// search the answers: a second of processor time, and 20 ms for every kilobyte.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

class time_oracle {
 public:
  explicit time_oracle(size_t size) : size_(size), start_(seconds_used()) {}
  time_oracle(const time_oracle&) = delete;
  time_oracle& operator=(const time_oracle&) = delete;

  // Aborts, as a failed check does, where the input took longer than its limit.
  ~time_oracle() {
    const double spent = seconds_used() - start_;
    const double limit = 1.0 + 0.020 * static_cast<double>(size_) / 1024.0;
    if (spent <= limit) return;
    fprintf(stderr, "time oracle: %zu bytes took %.3f s of processor time, more than %.3f s\n",
            size_, spent, limit);
    abort();
  }

 private:
  // Processor time rather than the clock's: a busy machine does not make an input slow.
  static double seconds_used() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }

  size_t size_;
  double start_;
};
