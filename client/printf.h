// printf into a std::string, measured first so that any length fits: for
// the messages a host shows and the texts a program or a test builds.
#ifndef GRAPHFILE_CLIENT_PRINTF_H
#define GRAPHFILE_CLIENT_PRINTF_H

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

namespace gfclient {

// `format` filled in from `args`, or nothing when `format` is null or
// vsnprintf cannot format it.  Leaves `args` used up, as vsnprintf does.
inline std::optional<std::string> vformat(const char *format, std::va_list args) {
  if (format == nullptr) return std::nullopt;
  std::va_list measure;
  va_copy(measure, args);
  const int size = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (size < 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  // Writes the terminating NUL over the string's own terminator.
  (void)std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

// `format` filled in, or an empty string when it cannot be.
__attribute__((format(printf, 1, 2))) inline std::string format(const char *format, ...) {
  std::va_list args;
  va_start(args, format);
  std::optional<std::string> text = vformat(format, args);
  va_end(args);
  return text ? std::move(*text) : std::string();
}

}  // namespace gfclient

#endif  // GRAPHFILE_CLIENT_PRINTF_H
