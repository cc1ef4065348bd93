// The five host services of the Python module, and the per-thread list of
// reports that they fill.
#include "python/host.h"

#include <locale.h>
#include <clocale>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <utility>

#include "client/printf.h"
#include "graphfile_host.h"

namespace gfpy {
namespace {

// The reports of this thread's calls.  The library calls the services only
// from the caller's thread, so each call's reports land in its own list.
thread_local std::vector<std::string> thread_reports;

// Keeps a report.  Out of memory, the report is lost; the call fails all
// the same, and the caller then has the reports kept before it.
template <class Text>
void keep(Text &&text) noexcept {
  try {
    thread_reports.emplace_back(std::forward<Text>(text));
  } catch (...) {
  }
}

// The UTF-8 locale in which file names are converted, made once.
locale_t utf8_locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

Reports::Reports() {
  thread_reports.clear();
}

Reports::~Reports() {
  thread_reports.clear();
}

std::vector<std::string> Reports::take() {
  return std::exchange(thread_reports, {});
}

void release(void *block) noexcept {
  std::free(block);
}

}  // namespace gfpy

// The services, with default visibility so that the library, loaded with the
// module, resolves them from it.
#define GFPY_SERVICE extern "C" __attribute__((visibility("default")))

GFPY_SERVICE void *MyHeapAlloc(size_t size, const char *, int) {
  // malloc(0) may give null; a request for 0 bytes gets a block of its own.
  return std::malloc(size == 0 ? 1 : size);
}

GFPY_SERVICE void MyHeapFree(void *block, const char *, int) {
  gfpy::release(block);
}

GFPY_SERVICE int Krelerror(int, const char *format, ...) {
  std::va_list args;
  va_start(args, format);
  std::optional<std::string> text;
  try {
    text = gfclient::vformat(format, args);
  } catch (...) {
  }
  va_end(args);
  if (text) {
    gfpy::keep(std::move(*text));
  } else {
    gfpy::keep(format != nullptr ? format : "");
  }
  return 0;
}

GFPY_SERVICE int cerro(const char *message) {
  gfpy::keep(message != nullptr ? message : "");
  return 0;
}

// The UTF-8 text as wide characters, one code point each, through the C
// library's own decoder; null for text that is not UTF-8.
GFPY_SERVICE wchar_t *to_wide_string(const char *text) {
  const locale_t utf8 = gfpy::utf8_locale();
  if (text == nullptr || utf8 == static_cast<locale_t>(nullptr)) return nullptr;
  const locale_t previous = uselocale(utf8);
  std::mbstate_t state{};
  const char *measure = text;
  const std::size_t count = std::mbsrtowcs(nullptr, &measure, 0, &state);
  wchar_t *wide = nullptr;
  if (count != static_cast<std::size_t>(-1)) {
    wide = static_cast<wchar_t *>(std::malloc((count + 1) * sizeof(wchar_t)));
    if (wide != nullptr) {
      state = std::mbstate_t{};
      const char *from = text;
      std::mbsrtowcs(wide, &from, count + 1, &state);
    }
  }
  uselocale(previous);
  return wide;
}
