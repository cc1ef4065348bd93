#include "host/services.h"

#if defined(_WIN32)
// An import from the host's gettext DLL (host/imports/gettext.def.in).
extern "C" char *gettext(const char *msgid);
#else
#include <libintl.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "messages/messages.h"
#include "runtime/runtime.h"

namespace graphfile::host {
namespace {

// The conversions of a printf format in order, each reduced to what decides
// which argument it reads: '*' widths, length modifiers and the conversion.
std::string conversions(std::string_view format) {
  // "%-5d" gives "d;" and "%s (line %lld)" gives "s;lld;"; "%%" adds nothing because it reads no
  // argument.
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    if (i < format.size() && format[i] == '%') continue;
    for (; i < format.size(); ++i) {
      const char c = format[i];
      if (std::string_view("-+ #0123456789.").find(c) != std::string_view::npos) continue;
      out.push_back(c);
      if (std::string_view("diouxXeEfFgGaAcspn").find(c) != std::string_view::npos) break;
    }
    out.push_back(';');
  }
  return out;
}

// The translation of `msgid`, or `msgid` itself when the translation would
// read the arguments differently.
const char *translate(const char *msgid) noexcept {
  const char *translated = gettext(msgid);
  // gettext returns its own argument when it has no translation, so equal pointers skip the
  // comparison.
  if (translated == msgid) return msgid;
  try {
    return conversions(translated) == conversions(msgid) ? translated : msgid;
  } catch (...) {
    // The untranslated id needs no memory, so a report of exhausted memory still goes out.
    return msgid;
  }
}

std::string vformat(const char *format, std::va_list args) {
  std::va_list measure;
  va_copy(measure, args);
  // Measuring uses up an argument list, hence the copy; `args` stays fresh for the second pass.
  const int size = std::vsnprintf(nullptr, 0, format, measure);  // NOLINT(clang-analyzer-valist.Uninitialized)
  va_end(measure);
  if (size <= 0) return {};
  // The second pass puts its NUL on the string's own terminator.
  std::string text(static_cast<std::size_t>(size), '\0');
  (void)std::vsnprintf(text.data(), text.size() + 1, format, args);  // NOLINT(clang-analyzer-valist.Uninitialized)
  return text;
}

}  // namespace

void report(const char *msgid, ...) noexcept {
  const char *format = translate(msgid);
  std::string text;
  std::va_list args;
  va_start(args, msgid);
  try {
    text = vformat(format, args);
  } catch (...) {
    va_end(args);
    report_out_of_memory();
    return;
  }
  va_end(args);
  cerro(text.c_str());
}

void report_plain(const char *msgid) noexcept {
  cerro(translate(msgid));
}

void report_out_of_memory() noexcept {
  report_plain(msg::out_of_memory);
}

void report_cwd_failure(int errnum) noexcept {
  std::string text;
  try {
    text = rt::error_text(errnum);
  } catch (...) {
    report_out_of_memory();
    return;
  }
  // The system's text is passed as an argument, so a '%' in it is not read as a conversion.
  Krelerror(999, translate(msg::cwd_failed), text.c_str());
}

}  // namespace graphfile::host
