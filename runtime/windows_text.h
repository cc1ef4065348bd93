// UTF-8 and UTF-16 on Windows, where a wchar_t is a UTF-16 code unit: the
// run-time layer's conversions between the library's narrow strings, which
// are UTF-8, and the system's wide ones.
#ifndef GRAPHFILE_RUNTIME_WINDOWS_TEXT_H
#define GRAPHFILE_RUNTIME_WINDOWS_TEXT_H

#include <string>
#include <string_view>

namespace graphfile::rt {

// Decodes strict UTF-8 into UTF-16.  False for bytes that are not UTF-8.
bool utf8_to_wide(std::string_view text, std::wstring &out);

// The system's error `code` (GetLastError) as the errno closest to it.
int errno_of_system_error(unsigned long code);

}  // namespace graphfile::rt

#endif  // GRAPHFILE_RUNTIME_WINDOWS_TEXT_H
