// XML documents from untrusted files, as the GraphML and GEXF readers take
// them: parsed by pugixml, which expands no entity of a document type
// declaration and fetches nothing from outside, after a check for the
// character U+0000, which XML forbids and which would cut a name short.
#ifndef GRAPHFILE_FORMATS_XML_H
#define GRAPHFILE_FORMATS_XML_H

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace gfformats {

// Parses `text` into `document` in place (the document's strings point
// into `text`, which must outlive it); returns why it is not a well-formed
// XML document, or an empty string.
std::string load_xml(pugi::xml_document &document, std::string &text);

// The name of an element or attribute without its namespace prefix.
std::string_view local_name(const char *name);

// True for an element whose local name is `name`.
bool is_element(const pugi::xml_node &node, std::string_view name);

// How put_xml_escaped writes what XML would otherwise change or could not
// hold as it is.
struct XmlEscapes {
  bool apostrophe = false;   // ' as &apos;
  bool white_space = false;  // tab, line feed and carriage return as character references, which
                             // an attribute value keeps (a parser turns them into blanks otherwise)
};

// Appends `text` to `out` for element content or an attribute value: &, <,
// > and " as entities, and what `escapes` asks for.
void put_xml_escaped(std::string &out, std::string_view text, XmlEscapes escapes);

}  // namespace gfformats

#endif  // GRAPHFILE_FORMATS_XML_H
