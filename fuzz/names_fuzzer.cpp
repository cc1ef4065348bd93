// Arbitrary strings given to my_basename, my_dirname and StripGraph: see
// check_names.
#include <cstddef>
#include <cstdint>

#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzzcheck::abort_on(fuzzcheck::check_names(data, size), "names");
  return 0;
}
