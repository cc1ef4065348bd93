// Arbitrary bytes given to the reader of one exchange format (the macro
// GRAPHFILE_FUZZ_FORMAT names it): see formatcheck::check_format.
#include <cstdio>
#include <cstdlib>

#include "format_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const formatcheck::Findings findings = formatcheck::check_format(GRAPHFILE_FUZZ_FORMAT, data, size);
  if (findings.empty()) return 0;
  std::fprintf(stderr, "\n== fuzz target %s: %zu broken contract(s)\n", GRAPHFILE_FUZZ_FORMAT, findings.size());
  for (const std::string &f : findings) std::fprintf(stderr, "  - %s\n", f.c_str());
  std::abort();
}
