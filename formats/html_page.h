// The page of the HTML export, made at build time (formats/html/build.mjs)
// from the page's script, bundled with its libraries, and its style: the
// text before the graph's data and the text after it, each in pieces that
// are put one after the other.
#ifndef GRAPHFILE_FORMATS_HTML_PAGE_H
#define GRAPHFILE_FORMATS_HTML_PAGE_H

#include <span>
#include <string_view>

namespace gfformats {

extern const std::span<const std::string_view> html_page_head;
extern const std::span<const std::string_view> html_page_tail;

}  // namespace gfformats

#endif  // GRAPHFILE_FORMATS_HTML_PAGE_H
