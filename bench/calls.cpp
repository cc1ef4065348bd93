/*
 * Makes single library loads and saves, each under a minihost::Capture that is set up before the
 * call and supplies the returned reports.
 */
#include "calls.h"

#include "minihost.h"

namespace bench {

void library_load(const std::string &file, HostLoad &out) {
  const minihost::Capture capture;
  out.a = gfclient::load(file, {.unit = "bench"});
  out.reports = capture.texts();
}

std::vector<std::string> library_save(const gfclient::GraphView &g, const std::string &file) {
  const minihost::Capture capture;
  gfclient::save(g, file, "generated");
  return capture.texts();
}

}  // namespace bench
