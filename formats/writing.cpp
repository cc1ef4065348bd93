/*
 * Text gathers in a Stream's buffer and moves on to a Sink in pieces; TextSink joins them in
 * memory, one part per begin(), and Writer's call operator returns those parts with the notes. The
 * number helpers append to the string they are given, and the checks only read the graph.
 * Destroying a Stream does not flush it, so close() must come last or the tail of the text is
 * lost.
 */
#include "formats/writing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "client/printf.h"
#include "formats/messages.h"
#include "formats/text.h"

namespace gfformats {

void put_real(std::string &out, double value) {
  // The longest shortest-form double takes 24 characters, as in "-2.2250738585072014e-308", so the
  // conversion cannot run out of room.
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

void put_int(std::string &out, long long value) {
  std::array<char, 24> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

bool has_parallel_arcs(const Graph &g) {
  std::vector<std::uint64_t> ends;
  ends.reserve(g.tail.size());
  for (std::size_t i = 0; i < g.tail.size(); ++i) {
    auto t = static_cast<std::uint32_t>(g.tail[i]), h = static_cast<std::uint32_t>(g.head[i]);
    // Undirected arcs 5-2 and 2-5 both get the key 2 << 32 | 5; in a directed graph they stay
    // distinct.
    if (g.directed == 0 && h < t) std::swap(t, h);
    ends.push_back(static_cast<std::uint64_t>(t) << 32 | h);
  }
  std::sort(ends.begin(), ends.end());
  return std::adjacent_find(ends.begin(), ends.end()) != ends.end();
}

void check_names_utf8(const Graph &g, const char *format_name, bool xml) {
  for (const auto &[names, kind] : {std::pair{&g.node_name, "node"}, std::pair{&g.arc_name, "arc"}}) {
    for (const std::string &name : *names) {
      if (xml ? gfcli::xml_safe(name) : gfcli::valid_utf8(name)) continue;
      throw Error(gfclient::format(xml ? _("a %s file cannot hold the %s name \"%s\": it is not UTF-8 or holds a "
                                           "control character")
                                       : _("a %s file holds UTF-8 text only, and the %s name \"%s\" is not UTF-8"),
                                   format_name, kind, gfcli::excerpt(name).c_str()));
    }
  }
}

bool has_non_finite_reals(const Graph &g) {
  const auto any = [](const std::vector<double> &v) {
    return std::any_of(v.begin(), v.end(), [](double x) { return !std::isfinite(x); });
  };
  return any(g.demand) || any(g.cost) || any(g.min_cap) || any(g.max_cap) || any(g.length) || any(g.q_weight) ||
         any(g.q_origin) || any(g.weight);
}

Stream::Stream(Sink &sink, std::string_view suffix) : sink_(sink), file_(sink.begin(suffix)) {
  // The spare quarter takes the record that crosses the threshold, usually without a reallocation.
  buffer_.reserve(buffer_size + buffer_size / 4);
}

void Stream::flush() {
  // Comes before the empty check, so records that added no text are still counted.
  if (records_ > 0) sink_.advanced(records_);
  records_ = 0;
  if (buffer_.empty()) return;
  sink_.write(file_, buffer_);
  buffer_.clear();
}

std::size_t TextSink::begin(std::string_view suffix) {
  parts.push_back({std::string(suffix), {}});
  // An index stays valid when a later begin() makes the vector reallocate.
  return parts.size() - 1;
}

void TextSink::write(std::size_t file, std::string_view text) {
  parts[file].text += text;
}

Exported Writer::operator()(const Graph &graph, const WriteOptions &options) const {
  TextSink sink;
  Exported exported;
  exported.notes = function_(graph, options, sink);
  exported.parts = std::move(sink.parts);
  return exported;
}

bool put_finite_weight(std::string &out, double weight) {
  if (!std::isfinite(weight)) {
    out += '0';
    return false;
  }
  put_real(out, weight);
  return true;
}

}  // namespace gfformats
