// Splitting paths into their directory and file-name parts, and removing the
// ".graph" suffix.  These are the functions behind the exports my_basename,
// my_dirname and StripGraph, without their limits, for the graph exports.
#ifndef GRAPHFILE_NAMES_PATHS_H
#define GRAPHFILE_NAMES_PATHS_H

#include <cstddef>
#include <optional>
#include <string_view>

namespace graphfile::names {

// The graph-file suffix, compared byte for byte.
inline constexpr std::string_view graph_suffix = ".graph";

// Position of the first byte of the file-name part of `path`: just after the
// last slash or backslash, else just after a drive prefix ("C:"), else 0.
std::size_t basename_start(std::string_view path);

// True when `text` holds a slash or a backslash.
bool has_separator(std::string_view text);

// The file-name part of `path`.
std::string_view basename(std::string_view path);

// The directory part of `path`: everything before its last separator, or
// nothing when it has no separator.
std::optional<std::string_view> dirname(std::string_view path);

// `name` without a trailing ".graph", unless the name is only the suffix.
std::string_view strip_graph(std::string_view name);

}  // namespace graphfile::names

#endif  // GRAPHFILE_NAMES_PATHS_H
