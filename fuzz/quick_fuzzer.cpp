// Arbitrary bytes as a ".graph" file, loaded as they are and with every space
// doubled, the loader's quick way against its line-by-line one: see
// check_quick.
#include <cstddef>
#include <cstdint>

#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzzcheck::abort_on(fuzzcheck::check_quick(data, size), "quick");
  return 0;
}
