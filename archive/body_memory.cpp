#include "archive/body_memory.h"

#include <malloc.h>

#include <mutex>

namespace korvalis {

void keepBodyBlocksInHeap() {
  static std::once_flag once;
  std::call_once(once, [] {
    // 32 MB is the largest threshold the C library accepts on 64-bit systems. Measured with
    // bench/archive: 150 downloads of a 5 MB page, three at once, 0.85 s before, 0.70 s after.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  });
}

}  // namespace korvalis
