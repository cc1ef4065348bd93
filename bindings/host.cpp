// The five host services of the Octave and R packages, the per-thread list
// of reports that they fill, and the kinds of failure.
#include "bindings/host.h"

#include <locale.h>
#include <array>
#include <clocale>
#include <cstdarg>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <utility>

#include "client/printf.h"
#include "graphfile_host.h"
#include "messages/messages.h"

namespace gfbind {
namespace {

// The reports of this thread's calls.  The library calls the services only
// from the caller's thread, so each call's reports land in its own list.
thread_local std::vector<std::string> thread_reports;

// Keeps a report.  Out of memory, the report is lost; the call fails all
// the same.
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

// The text of a message before its first conversion: what every report
// made from it begins with.
constexpr std::string_view fixed_start(std::string_view message) {
  return message.substr(0, message.find('%'));
}

struct KindOfMessage {
  std::string_view start;
  Failure failure;
};

// The messages that are no fault of the file or the graph.  Every other
// report ("Bad graph file. ...", "Unable to save graph. ...") is bad_file.
constexpr std::array<KindOfMessage, 7> kinds = {{
    {fixed_start(graphfile::msg::out_of_memory), Failure::memory},
    {fixed_start(graphfile::msg::cwd_failed), Failure::access},
    {fixed_start(graphfile::msg::open_failed), Failure::access},
    {fixed_start(graphfile::msg::write_open_failed), Failure::access},
    {fixed_start(graphfile::msg::write_failed), Failure::access},
    {fixed_start(graphfile::msg::link_not_followed), Failure::access},
    {fixed_start(graphfile::msg::file_changed), Failure::access},
}};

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

Failure failure_of(std::string_view report) {
  for (const KindOfMessage &kind : kinds) {
    if (report.starts_with(kind.start)) return kind.failure;
  }
  return Failure::bad_file;
}

const char *failure_name(Failure failure) {
  switch (failure) {
    case Failure::access:
      return "access";
    case Failure::memory:
      return "memory";
    case Failure::bad_file:
      break;
  }
  return "bad_file";
}

}  // namespace gfbind

// The services, with default visibility so that the library, loaded with the
// package's shared object, resolves them from it.
#define GFBIND_SERVICE extern "C" __attribute__((visibility("default")))

GFBIND_SERVICE void *MyHeapAlloc(size_t size, const char *, int) {
  // malloc(0) may give null; a request for 0 bytes gets a block of its own.
  return std::malloc(size == 0 ? 1 : size);
}

GFBIND_SERVICE void MyHeapFree(void *block, const char *, int) {
  gfbind::release(block);
}

GFBIND_SERVICE int Krelerror(int, const char *format, ...) {
  std::va_list args;
  va_start(args, format);
  std::optional<std::string> text;
  try {
    text = gfclient::vformat(format, args);
  } catch (...) {
  }
  va_end(args);
  if (text) {
    gfbind::keep(std::move(*text));
  } else {
    gfbind::keep(format != nullptr ? format : "");
  }
  return 0;
}

GFBIND_SERVICE int cerro(const char *message) {
  gfbind::keep(message != nullptr ? message : "");
  return 0;
}

// The UTF-8 text as wide characters, one code point each, through the C
// library's own decoder; null for text that is not UTF-8.
GFBIND_SERVICE wchar_t *to_wide_string(const char *text) {
  const locale_t utf8 = gfbind::utf8_locale();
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
