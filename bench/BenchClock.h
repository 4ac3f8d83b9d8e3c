#pragma once
// Processor time and throughput of the parser benchmarks, which print MB/s next to an in-run scan.

#include <time.h>

#include <cstddef>

namespace BenchClock {

// CPU time of this thread: the machine may be shared, so wall time would measure the neighbours.
inline double CpuSeconds() {
  timespec T;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

inline double MBs(std::size_t Bytes, double Seconds) { return static_cast<double>(Bytes) / (1 << 20) / Seconds; }

}  // namespace BenchClock
