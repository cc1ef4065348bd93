#include "names/paths.h"

namespace graphfile::names {
namespace {

constexpr std::string_view separators = "/\\";

// A drive letter is an ASCII letter; the test does not depend on the locale.
constexpr bool is_drive_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::size_t basename_start(std::string_view path) {
  // The file-name part begins after the last separator of either kind, the
  // same separator at which dirname cuts, so the two parts always meet.
  const std::size_t last = path.find_last_of(separators);
  if (last != std::string_view::npos) return last + 1;
  if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':') return 2;
  return 0;
}

bool has_separator(std::string_view text) {
  return text.find_first_of(separators) != std::string_view::npos;
}

std::string_view basename(std::string_view path) {
  return path.substr(basename_start(path));
}

std::optional<std::string_view> dirname(std::string_view path) {
  const std::size_t last = path.find_last_of(separators);
  if (last == std::string_view::npos) return std::nullopt;
  return path.substr(0, last);
}

std::string_view strip_graph(std::string_view name) {
  // The suffix goes only where it ends the name and has something before it:
  // a name that is only ".graph" is kept whole.
  if (name.size() > graph_suffix.size() && name.ends_with(graph_suffix)) {
    name.remove_suffix(graph_suffix.size());
  }
  return name;
}

}  // namespace graphfile::names
