// A record decoded from the bytes given to saveg_ and loaded back: see
// check_roundtrip.
#include <cstddef>
#include <cstdint>

#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzzcheck::abort_on(fuzzcheck::check_roundtrip(data, size), "roundtrip");
  return 0;
}
