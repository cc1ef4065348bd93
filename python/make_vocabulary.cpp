// Writes the package's table of the vocabulary, graphfile/_table.py, from
// the formats library's own tables (formats/vocabulary.h and palette.h) and
// the module's columns (columns.h), so that Python names every attribute,
// default and colour as the formats do, from one home.
//   graphfile_make_vocabulary OUT.py
#include <cstdio>
#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <string_view>

#include "formats/palette.h"
#include "formats/vocabulary.h"
#include "python/columns.h"

namespace {

using gfformats::Attribute;
using gfformats::Kind;

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// The module's name of the field that holds `a`, or None.
std::string field_of(const Attribute &a) {
  if (a.graph_field == gfpy::graph_type_field.owned) return quoted(gfpy::graph_type_field.name);
  for (const auto &f : gfpy::default_fields) {
    if (a.graph_field == f.owned) return quoted(f.name);
  }
  for (const auto &c : gfpy::int_columns) {
    if (a.ints == c.owned) return quoted(c.name);
  }
  for (const auto &c : gfpy::real_columns) {
    if (a.reals == c.owned) return quoted(c.name);
  }
  return "None";
}

// What an element that leaves `a` out takes: the name of the graph's
// attribute for sizes that fall back to a default, else a value.
std::string fallback_of(const Attribute &a) {
  if (a.fallback != nullptr) {
    for (const Attribute &g : gfformats::graph_attributes) {
      if (g.graph_field == a.fallback) return quoted(g.name);
    }
  }
  if (a.graph_field != nullptr) return std::to_string(a.graph_fallback);
  switch (a.kind) {
    case Kind::integer:
      return "0";
    case Kind::real:
      return "0.0";
    case Kind::text:
      break;
  }
  return "None";
}

const char *kind_of(Kind kind) {
  switch (kind) {
    case Kind::integer:
      return "\"integer\"";
    case Kind::real:
      return "\"real\"";
    case Kind::text:
      break;
  }
  return "\"text\"";
}

void write_domain(std::ostream &out, const char *title, std::span<const Attribute> table) {
  out << title << " = (\n";
  for (const Attribute &a : table) {
    out << "    (" << quoted(a.name) << ", " << kind_of(a.kind) << ", " << field_of(a) << ", " << fallback_of(a) << ", "
        << (a.derived ? "True" : "False") << "),\n";
  }
  out << ")\n\n";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: graphfile_make_vocabulary OUT.py\n";
    return 2;
  }
  std::ofstream out(argv[1]);
  out << "\"\"\"The formats' vocabulary, written by graphfile_make_vocabulary from the formats\n"
         "library's tables: do not edit.\n\n"
         "Each domain's attributes in the order the writers put them: (name outside,\n"
         "kind, the module's field or None, what an element that leaves it out takes\n"
         "(a value, or the name of the graph's default), whether it is derived from\n"
         "another (fill, from color)).\"\"\"\n\n";
  write_domain(out, "GRAPH", gfformats::graph_attributes);
  write_domain(out, "NODE", gfformats::node_attributes);
  write_domain(out, "ARC", gfformats::arc_attributes);
  out << "# Colour number n stands for entry n mod 16.\nPALETTE = (\n";
  for (const auto &entry : gfcli::palette) out << "    " << quoted(entry.rgb) << ",\n";
  out << ")\n";
  out.close();
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
