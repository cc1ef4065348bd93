// Arbitrary bytes as a ".graph" file given to loadg_: see check_load.
#include <cstddef>
#include <cstdint>

#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzzcheck::abort_on(fuzzcheck::check_load(data, size), "load");
  return 0;
}
