// Arbitrary bytes as a ".graph" file loaded on one thread and on four: see
// check_threads.
#include <cstddef>
#include <cstdint>

#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzzcheck::abort_on(fuzzcheck::check_threads(data, size), "threads");
  return 0;
}
