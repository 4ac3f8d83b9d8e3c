#pragma once
// Memory figures the parser benchmarks print beside their ratios.

#include <malloc.h>
#include <sys/resource.h>

#include <cstddef>

namespace BenchMemory {

// The process's peak resident size so far, in KB.
inline long PeakRssKB() {
  rusage U;
  getrusage(RUSAGE_SELF, &U);
  return U.ru_maxrss;
}

// Bytes of heap in use: allocated chunks and mapped blocks.
inline std::size_t HeapInUse() {
  const struct mallinfo2 M = mallinfo2();
  return M.uordblks + M.hblkhd;
}

}  // namespace BenchMemory
