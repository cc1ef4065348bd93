// HTML: one self-contained page that shows the graph and lets the reader
// move through it (formats/html/page.js), with the graph's data inside.
//
// The data is packed, not one object per node or arc: a JSON header names
// each column by the vocabulary's name, with its kind and the graph's
// defaults and palette; a column whose values are all one is that value,
// any other is a little-endian typed array of the narrowest integer type
// that holds it (or of doubles), in base64, in an element of its own.  The
// names are UTF-8 joined by newlines, in base64 too, so nothing of the
// graph is ever read as markup.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "client/printf.h"
#include "formats/formats.h"
#include "formats/html_page.h"
#include "formats/messages.h"
#include "formats/palette.h"
#include "formats/vocabulary.h"
#include "formats/writing.h"

namespace gfformats {
namespace {

using gfclient::format;

// Pages larger than this take a browser seconds and gigabytes to open: the
// export says how large the page is.
constexpr std::size_t large_page_bytes = std::size_t{64} << 20;

// Above this many arcs the page draws single lines, without arrowheads,
// widths or hovering arcs (which cost a second picking pass and six vertices
// an arc); above the second, no arcs while the view is dragged.  Drawn in
// software (a browser without a GPU), thick lines across the view take a
// second a frame at 10^4 arcs.
constexpr int detailed_arcs = 5000;
constexpr int arcs_while_moving = 5000;

void put_base64(std::string &out, const unsigned char *data, std::size_t size) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t start = out.size();
  out.resize(start + (size + 2) / 3 * 4);
  char *to = out.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t v = std::uint32_t{data[i]} << 16 | std::uint32_t{data[i + 1]} << 8 | data[i + 2];
    *to++ = digits[v >> 18];
    *to++ = digits[(v >> 12) & 63];
    *to++ = digits[(v >> 6) & 63];
    *to++ = digits[v & 63];
  }
  if (i < size) {
    const std::uint32_t v = std::uint32_t{data[i]} << 16 | (i + 1 < size ? std::uint32_t{data[i + 1]} << 8 : 0);
    *to++ = digits[v >> 18];
    *to++ = digits[(v >> 12) & 63];
    *to++ = i + 1 < size ? digits[(v >> 6) & 63] : '=';
    *to++ = '=';
  }
}

// The body of a data element: the bytes in base64.
void put_element(std::string &out, std::string_view id, const unsigned char *data, std::size_t size) {
  out += "<script type=\"application/octet-stream\" id=\"";
  out += id;
  out += "\">";
  put_base64(out, data, size);
  out += "</script>\n";
}

template <class T>
void put_array(std::string &out, std::string_view id, const std::vector<T> &values) {
  std::vector<unsigned char> bytes(values.size() * sizeof(T));
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto v = std::bit_cast<std::make_unsigned_t<std::conditional_t<sizeof(T) == 8, std::int64_t, T>>>(values[i]);
    for (std::size_t b = 0; b < sizeof(T); ++b) bytes[i * sizeof(T) + b] = static_cast<unsigned char>(v >> (8 * b));
  }
  put_element(out, id, bytes.data(), bytes.size());
}

template <class T>
std::vector<T> narrowed(const std::vector<int> &values) {
  return std::vector<T>(values.begin(), values.end());
}

// One column: its entry in the header, and its data element unless all its
// values are one.
void put_column(std::string &header, std::string &data, std::string_view name, std::string_view id,
                const std::vector<int> &values) {
  header += "{\"name\":\"";
  header += name;
  header += "\",\"kind\":\"integer\"";
  int low = std::numeric_limits<int>::max(), high = std::numeric_limits<int>::min();
  for (const int v : values) low = std::min(low, v), high = std::max(high, v);
  if (values.empty() || low == high) {
    header += ",\"constant\":";
    put_int(header, values.empty() ? 0 : low);
    header += '}';
    return;
  }
  header += ",\"data\":\"";
  header += id;
  header += '"';
  if (low >= INT8_MIN && high <= INT8_MAX) {
    header += ",\"type\":\"i8\"}";
    put_array(data, id, narrowed<std::int8_t>(values));
  } else if (low >= INT16_MIN && high <= INT16_MAX) {
    header += ",\"type\":\"i16\"}";
    put_array(data, id, narrowed<std::int16_t>(values));
  } else {
    header += ",\"type\":\"i32\"}";
    put_array(data, id, values);
  }
}

void put_json_real(std::string &out, double v) {
  if (std::isfinite(v)) {
    put_real(out, v);
  } else {
    out += std::isnan(v) ? "\"NaN\"" : v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  }
}

void put_column(std::string &header, std::string &data, std::string_view name, std::string_view id,
                const std::vector<double> &values) {
  header += "{\"name\":\"";
  header += name;
  header += "\",\"kind\":\"real\"";
  bool constant = true;
  for (const double v : values) {
    constant = constant && std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(values.front());
  }
  if (constant) {
    header += ",\"constant\":";
    put_json_real(header, values.empty() ? 0.0 : values.front());
    header += '}';
    return;
  }
  header += ",\"data\":\"";
  header += id;
  header += "\",\"type\":\"f64\"}";
  put_array(data, id, values);
}

void put_names(std::string &data, std::string_view id, const std::vector<std::string> &names) {
  std::string joined;
  for (const std::string &name : names) {
    if (!joined.empty() || &name != &names.front()) joined += '\n';
    joined += name;
  }
  put_element(data, id, reinterpret_cast<const unsigned char *>(joined.data()), joined.size());
}

// Every attribute of a domain in the writers' order (the header's list for
// the tooltip), then the columns of its fields.
void put_part(std::string &header, std::string &data, const Graph &graph, Domain domain, int count) {
  header += "{\"count\":";
  put_int(header, count);
  header += ",\"attributes\":[";
  bool first = true;
  for (const Attribute &a : attributes(domain)) {
    if (!first) header += ',';
    first = false;
    header += "{\"name\":\"";
    header += a.name;
    header += "\",\"kind\":\"";
    header += a.kind == Kind::integer ? "integer" : a.kind == Kind::real ? "real" : "text";
    header += "\"}";
  }
  header += "],\"columns\":[";
  const std::string prefix = domain == Domain::node ? "node-" : "arc-";
  first = true;
  const auto next = [&] {
    if (!first) header += ',';
    first = false;
  };
  if (domain == Domain::arc) {
    next();
    put_column(header, data, "tail", prefix + "tail", graph.tail);
    next();
    put_column(header, data, "head", prefix + "head", graph.head);
  }
  for (const Attribute &a : fields(domain)) {
    next();
    const std::string id = prefix + std::string(a.name);
    if (a.ints != nullptr) put_column(header, data, a.name, id, graph.*a.ints);
    if (a.reals != nullptr) put_column(header, data, a.name, id, graph.*a.reals);
  }
  header += "]}";
}

}  // namespace

std::vector<std::string> write_html(const Graph &graph, const WriteOptions &, Sink &sink) {
  std::string header = "{\"directed\":";
  put_int(header, graph.directed);
  header += ",\"defaults\":{";
  bool first = true;
  for (const Attribute &a : graph_fields) {
    if (!first) header += ',';
    first = false;
    header += '"';
    header += a.name;
    header += "\":";
    put_int(header, graph.*a.graph_field);
  }
  header += "},\"palette\":[";
  for (const gfcli::PaletteEntry &entry : gfcli::palette) {
    if (&entry != &gfcli::palette.front()) header += ',';
    header += "{\"rgb\":\"";
    header += entry.rgb;
    header += "\",\"name\":\"";
    header += entry.name;
    header += "\"}";
  }
  header += "],\"types\":{\"0\":\"neither\",\"1\":\"sink\",\"2\":\"source\"},\"limits\":{\"detailedArcs\":";
  put_int(header, detailed_arcs);
  header += ",\"arcsWhileMoving\":";
  put_int(header, arcs_while_moving);
  header += "},\"nodes\":";
  std::string data;
  put_part(header, data, graph, Domain::node, graph.node_count());
  header += ",\"arcs\":";
  put_part(header, data, graph, Domain::arc, graph.arc_count());
  header += '}';
  put_element(data, "graph-name", reinterpret_cast<const unsigned char *>(graph.name.data()), graph.name.size());
  put_names(data, "node-names", graph.node_name);
  put_names(data, "arc-names", graph.arc_name);

  // The page's pieces go to the sink as they are: the data is most of it.
  const std::size_t file = sink.begin("");
  std::size_t size = 0;
  const auto put = [&](std::string_view piece) {
    for (std::size_t at = 0; at < piece.size(); at += Stream::buffer_size) {
      sink.write(file, piece.substr(at, Stream::buffer_size));
    }
    size += piece.size();
  };
  for (const std::string_view piece : html_page_head) put(piece);
  put("<script type=\"application/json\" id=\"graph-header\">");
  put(header);
  put("</script>\n");
  put(data);
  for (const std::string_view piece : html_page_tail) put(piece);
  std::vector<std::string> notes;
  if (size > large_page_bytes) {
    notes.push_back(format(_("the page is %.0f MB; a browser takes a while and much memory to open it"),
                           static_cast<double>(size) / 1e6));
  }
  return notes;
}

}  // namespace gfformats
