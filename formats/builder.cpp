/*
 * Turns the values a format's reader hands over into one graph for a .graph file, with notes on
 * what was changed or dropped. A buffered scanner supplies bytes or whole lines, a hash index maps
 * node keys to node numbers, and the builder appends to the graph's parallel arrays. A reader
 * opens an element with begin_node or begin_arc, gives its values, closes it with end_node or
 * end_arc, and calls finish last; one element is open at a time, since nodes and arcs share the
 * name buffer. Arcs given by key are looked up some arcs later through a ring, and ends still
 * unknown wait for finish. Faults throw an Error; smaller losses are counted and become notes.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <tuple>

#include "client/printf.h"
#include "format/numbers.h"
#include "formats/messages.h"
#include "formats/names.h"
#include "formats/reading.h"
#include "formats/text.h"

namespace gfformats {

using gfcli::excerpt;
using gfclient::format;

// The place comes from one of three sources, tried in this order: a ready text, a plain number put
// into the form, or an offset into a text whose line is counted only now, so that the cost falls
// on messages alone.
std::string Where::text() const {
  std::string place;
  if (!shown.empty()) {
    place = shown;
  } else if (lines_of.empty()) {
    place = format(_(form), number);
  } else {
    const auto end =
        lines_of.begin() + std::min<long long>(std::max<long long>(number, 0), static_cast<long long>(lines_of.size()));
    place = format(_(form), 1 + static_cast<long long>(std::count(lines_of.begin(), end, '\n')));
  }
  if (element != nullptr) place += ", " + format(_(element), excerpt(element_id).c_str());
  return place;
}

// ---------------------------------------------------------------------------
// Scanner
// ---------------------------------------------------------------------------

namespace {
constexpr std::size_t block_bytes = std::size_t{1} << 20;
}

Scanner::Scanner(Input &input) : input_(input), buffer_(new char[block_bytes]) {}

// Does not return. The CSV reader calls it as well, for a record that grows past the same limit.
void refuse_long_line(const Input &input, long long line, std::size_t limit) {
  throw Error(format(_("%s: line %lld is longer than %zu bytes, the most a line is read with; --max-size raises it"),
                     excerpt(input.source()).c_str(), line, limit));
}

// Reads one line without its line feed; false means that the input had ended before any byte of a
// new line. A last line without a line feed is still returned with true, and the call after it
// returns false.
bool Scanner::next_line(std::string &text, long long &number, std::size_t limit) {
  text.clear();
  number = line_;
  if (peek() < 0) return false;
  for (;;) {
    // The peek above found at least one byte, so running dry here means that the text already
    // holds the unterminated last line.
    if (at_ == end_ && !refill()) return true;
    const auto *newline = static_cast<const char *>(std::memchr(at_, '\n', static_cast<std::size_t>(end_ - at_)));
    const auto part = static_cast<std::size_t>((newline == nullptr ? end_ : newline) - at_);
    // The text never exceeds the limit, so this subtraction cannot wrap, as adding the two lengths
    // could. The check comes before the append, so an overlong line costs no more memory than the
    // limit allows.
    if (part > limit - text.size()) refuse_long_line(input_, number, limit);
    if (newline == nullptr) {
      // The line goes on in the next block. Its part must be copied out now, because refill writes
      // over the same buffer.
      text.append(at_, end_);
      at_ = end_;
      continue;
    }
    text.append(at_, newline);
    at_ = newline + 1;
    ++line_;
    return true;
  }
}

// Replaces the whole buffer, so it may be called only once at_ has reached end_; unread bytes
// would be lost.
bool Scanner::refill() {
  const std::size_t got = input_.read(buffer_.get(), block_bytes);
  at_ = buffer_.get();
  end_ = at_ + got;
  return got > 0;
}

// ---------------------------------------------------------------------------
// KeyIndex
// ---------------------------------------------------------------------------

namespace {

// The key's first eight bytes, with zeros after a shorter key. For a key of up to eight bytes, the
// prefix and the length together are the whole key.
std::uint64_t prefix_of(std::string_view key) {
  std::uint64_t prefix = 0;
  std::memcpy(&prefix, key.data(), std::min<std::size_t>(key.size(), 8));
  return prefix;
}

// The hash's top 24 bits with the length, capped at 255, in the low byte. Lengths up to eight are
// thus exact, and find relies on that to tell "a" from "a" followed by a zero byte, whose prefixes
// are equal.
std::uint32_t tag_of(std::uint64_t hash, std::size_t length) {
  return static_cast<std::uint32_t>(hash >> 40) << 8 | static_cast<std::uint32_t>(std::min<std::size_t>(length, 255));
}

}  // namespace

// A random seed makes the slot order differ between runs. Nothing may depend on that order; the
// numbers handed out come from the caller and do not.
KeyIndex::KeyIndex() : seed_((static_cast<std::uint64_t>(std::random_device()()) << 32 | std::random_device()()) | 1) {}

// A short key is hashed from its prefix alone, a longer one from all its bytes. Tables are indexed
// by the low bits, so the shifts bring the high bits of each product down into them. The second
// multiplier is odd whatever the seed, so that multiplication loses no information.
std::uint64_t KeyIndex::hash(std::string_view key, std::uint64_t prefix) const {
  std::uint64_t h = key.size() <= 8 ? prefix : std::hash<std::string_view>()(key) ^ prefix;
  h = (h ^ seed_ ^ key.size()) * 0x9E3779B97F4A7C15ULL;
  h ^= h >> 29;
  h *= seed_ | 0xBF58476D1CE4E5B9ULL;
  return h ^ (h >> 32);
}

int KeyIndex::find(std::string_view key) const {
  const std::uint64_t prefix = prefix_of(key);
  return find(key, Ahead{prefix, hash(key, prefix)});
}

// Does the hashing now and asks the processor to load the slot where the search will begin. The
// result holds the hash and not a slot, so it stays usable if the table grows before the find.
KeyIndex::Ahead KeyIndex::fetch(std::string_view key) const {
  const std::uint64_t prefix = prefix_of(key);
  const Ahead ahead{prefix, hash(key, prefix)};
  if (!slots_.empty()) __builtin_prefetch(&slots_[ahead.hash & (slots_.size() - 1)]);
  return ahead;
}

// Linear probing from the hash's slot; 0 means not found, which is why stored numbers start at 1.
// The loop ends because insert keeps at least half of the slots empty.
int KeyIndex::find(std::string_view key, const Ahead &ahead) const {
  if (slots_.empty()) return 0;
  const std::uint32_t tag = tag_of(ahead.hash, key.size());
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = ahead.hash & mask;; i = (i + 1) & mask) {
    const Slot &slot = slots_[i];
    if (slot.number == 0) return 0;
    // Tag and prefix settle a key of up to eight bytes, so the stored string is read only for
    // longer keys.
    if (slot.tag == tag && slot.prefix == ahead.prefix && (key.size() <= 8 || keys_[slot.number - 1] == key)) {
      return static_cast<int>(slot.number);
    }
  }
}

// The number must be one more than the count of keys already held, since find and grow reach the
// string as keys_[number - 1]. A key already present is refused with false and changes nothing.
bool KeyIndex::insert(std::string_view key, int number) {
  if (find(key) != 0) return false;
  // Keeps the table at most half full and its size a power of two, as the masks need. The first
  // key makes 64 slots; the 33rd needs 66 and doubles them to 128.
  if ((keys_.size() + 1) * 2 > slots_.size()) grow(std::max<std::size_t>(64, slots_.size() * 2));
  keys_.emplace_back(key);
  const std::uint64_t prefix = prefix_of(key);
  const std::uint64_t h = hash(key, prefix);
  // Taken after the possible growth; a mask from before it would miss half of the new table.
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = h & mask;
  while (slots_[i].number != 0) i = (i + 1) & mask;
  slots_[i] = Slot{prefix, static_cast<std::uint32_t>(number), tag_of(h, key.size())};
  return true;
}

// Moves the slots to a larger table, while the key strings stay where they are. No comparison is
// needed, as the keys are known to differ.
void KeyIndex::grow(std::size_t slots) {
  std::vector<Slot, HugePageAllocator<Slot>> old = std::move(slots_);
  slots_.assign(slots, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot &slot : old) {
    if (slot.number == 0) continue;
    const std::string &key = keys_[slot.number - 1];
    // The slot keeps only part of the hash, so it is computed again from the string and the saved
    // prefix.
    std::size_t i = hash(key, slot.prefix) & mask;
    while (slots_[i].number != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

// ---------------------------------------------------------------------------
// Reals as a .graph file keeps them
// ---------------------------------------------------------------------------

bool kept_by_graph_file(double value) {
  return graphfile::format::kept_by_text(value);
}

// ---------------------------------------------------------------------------
// Builder
// ---------------------------------------------------------------------------

namespace {

// Whether two "#rrggbb" texts are the same colour, in any case.
bool same_fill(std::string_view a, std::string_view b) {
  // Folds the letters A to Z by hand, so the locale has no say: 'F' is 70 and becomes 102, 'f'.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

}  // namespace

// An arc with at least one end not found when it was looked up. The keys are copies, since the
// ring entry they come from is used again.
struct Builder::Pending {
  std::size_t arc;
  std::string tail, head;  // keys of the ends not yet known
  bool tail_known, head_known;
  Where where;
};

Builder::Builder(const Input &input, const ReadOptions &options)
    : source_(input.source()), options_(options), graph_given_(graph_fields.size(), false) {
  // Gives the graph usable values from the start. They do not count as given, so a later
  // set_directed that differs from the fallback is no contradiction.
  for (std::size_t i = 0; i < graph_fields.size(); ++i)
    graph_.*graph_fields[i].graph_field = graph_fields[i].graph_fallback;
}

// Defined here because destroying the unique_ptrs to Pending needs the complete type, which the
// struct above provides.
Builder::~Builder() = default;

void Builder::refuse(const std::string &why) const {
  throw Error(source_ + ": " + why);
}

void Builder::refuse(const Where &where, const std::string &why) const {
  throw Error(source_ + ": " + where.text() + ": " + why);
}

void Builder::note(std::string text) {
  notes_.push_back(std::move(text));
}

// Each attribute is listed once, in the order first met, however many elements carry it. The
// search is linear in the number of distinct entries.
void Builder::left_out(Domain domain, std::string_view name, const char *kind) {
  if (kind == nullptr) kind = domain == Domain::node ? "node" : domain == Domain::arc ? "arc" : "graph";
  std::string entry = std::string(kind) + " \"" + excerpt(name) + "\"";
  if (std::find(left_out_.begin(), left_out_.end(), entry) == left_out_.end()) left_out_.push_back(std::move(entry));
}

void Builder::left_out_text(Domain domain, std::string_view name, const char *kind) {
  if (kind == nullptr) kind = domain == Domain::node ? "node" : domain == Domain::arc ? "arc" : "graph";
  std::string entry = std::string(kind) + " \"" + excerpt(name) + "\"";
  if (std::find(left_out_text_.begin(), left_out_text_.end(), entry) == left_out_text_.end()) {
    left_out_text_.push_back(std::move(entry));
  }
}

// Keeps the text of the first few changes only, but counts them all, so finish can say how many
// more there were and memory stays bounded.
void Builder::renamed(std::string_view from, std::string_view to) {
  if (renamed_.size() < shown_renames) {
    renamed_.push_back("\"" + excerpt(from) + "\" -> \"" + gfcli::printable(to) + "\"");
  }
  ++renames_;
}

// Repeating the same kind is accepted; only a contradiction with an earlier statement is refused.
void Builder::set_directed(bool directed, const Where &where) {
  if (directed_given_ && directed != (graph_.directed != 0)) {
    refuse(where, directed ? _("the graph is said to be directed here and undirected before")
                           : _("the graph is said to be undirected here and directed before"));
  }
  directed_given_ = true;
  graph_.directed = directed ? 1 : 0;
}

int Builder::whole(const Value &value, std::string_view name, bool round) {
  // Ends in refuse, which throws, so the casts after its calls are reached only with values in
  // range.
  const auto too_large = [&](const std::string &shown) {
    refuse(where_, format(_("the %s \"%s\" does not fit in 32 bits"), std::string(name).c_str(), shown.c_str()));
  };
  double real_value = 0;
  std::string shown;
  switch (value.kind) {
    case Value::Kind::integer:
    case Value::Kind::truth:
      if (value.integer < INT_MIN || value.integer > INT_MAX) too_large(std::to_string(value.integer));
      return static_cast<int>(value.integer);
    case Value::Kind::real:
      real_value = value.real;
      shown = gfcli::exact_real(value.real);
      break;
    case Value::Kind::text: {
      // Tried before the real so that an integer is never taken through a double.
      if (const auto integer = gfcli::parse_integer(value.text)) {
        if (*integer < INT_MIN || *integer > INT_MAX) too_large(excerpt(value.text));
        return static_cast<int>(*integer);
      }
      const auto parsed = gfcli::parse_real(value.text);
      if (!parsed) {
        refuse(where_, format(_("the %s \"%s\" is not a number"), std::string(name).c_str(),
                              excerpt(gfcli::trim(value.text)).c_str()));
      }
      real_value = *parsed;
      shown = excerpt(gfcli::trim(value.text));
      break;
    }
  }
  // Must come before the range check: NaN compares false with both bounds and would reach the
  // cast.
  if (!std::isfinite(real_value)) {
    refuse(where_, format(_("the %s \"%s\" is not a number"), std::string(name).c_str(), shown.c_str()));
  }
  // In the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
  // range is checked on the rounded value, which is the one that is cast.
  const double rounded = std::nearbyint(real_value);
  // Too large: the value as the file gives it, as for an integer.
  if (rounded < INT_MIN || rounded > INT_MAX) {
    too_large(value.kind == Value::Kind::text ? excerpt(value.text) : shown);
  }
  if (rounded != real_value) {
    if (!round) {
      refuse(where_, format(_("the %s \"%s\" is not a whole number"), std::string(name).c_str(), shown.c_str()));
    }
    rounded_ = true;
  }
  return static_cast<int>(rounded);
}

double Builder::real(const Value &value, std::string_view name) {
  double real = 0;
  switch (value.kind) {
    case Value::Kind::integer:
    case Value::Kind::truth:
      real = static_cast<double>(value.integer);
      break;
    case Value::Kind::real:
      real = value.real;
      break;
    case Value::Kind::text: {
      const auto parsed = gfcli::parse_real(value.text);
      if (!parsed) {
        refuse(where_, format(_("the %s \"%s\" is not a number"), std::string(name).c_str(),
                              excerpt(gfcli::trim(value.text)).c_str()));
      }
      real = *parsed;
      break;
    }
  }
  // The graph keeps the full double; only the count is raised. 0.5 is written as 5.000000e-01 and
  // reads back unchanged, while 1.23456789 loses digits and counts.
  if (!kept_by_graph_file(real)) ++rounded_reals_;
  return real;
}

// Accepts "directed" for the first graph field whatever name the table gives it. Names that match
// no field are noted as left out, except the name attribute, which is passed over silently.
void Builder::graph_value(std::string_view name, const Value &value, const Where &where) {
  const std::string_view field = name == "directed" ? graph_fields[0].name : name;
  for (std::size_t i = 0; i < graph_fields.size(); ++i) {
    if (graph_fields[i].name != field) continue;
    where_ = where;
    const int v = whole(value, name, false);
    // The check for a contradiction compares with the earlier value, so it has to run before the
    // new one is stored.
    if (i == 0) set_directed(v != 0, where);
    graph_.*graph_fields[i].graph_field = v;
    graph_given_[i] = true;
    return;
  }
  if (name != name_attribute) left_out(Domain::graph, name);
}

void Builder::begin_node(std::string_view key, const Where &where) {
  // Arcs still in the ring are looked up before this node exists. One that names it goes to
  // pending_ and gets its number in finish.
  resolve_deferred();
  where_ = where;
  // Node numbers are ints, so this also keeps the addition below from overflowing.
  if (graph_.node_count() == INT_MAX) refuse(where, _("the graph is too large for a .graph file"));
  const int number = graph_.node_count() + 1;
  if (!nodes_.insert(key, number)) {
    refuse(where, format(_("two nodes have the id \"%s\""), excerpt(key).c_str()));
  }
  // Adds placeholder values, with a matching empty set of given bits; the two must grow together
  // because both are indexed by node.
  graph_.add_node({}, 0, 0, 0, 0, 0, 0, 0, 0.0);
  node_given_.push_back(0);
  // The key serves as the label until a real one comes, so a node with neither name nor label is
  // named after its key.
  label_.assign(key);
  has_label_ = has_name_ = false;
}

void Builder::node_label(std::string_view label) {
  label_.assign(label);
  has_label_ = true;
}

// Consumes the name attribute, true if it did. The name is held back until end_node or end_arc
// checks it, so a later name simply replaces an earlier one.
bool Builder::took_name(std::string_view name, const Value &value) {
  if (name != name_attribute) return false;
  if (value.kind == Value::Kind::text) {
    name_.assign(value.text);
  } else if (value.kind == Value::Kind::real) {
    name_ = gfcli::exact_real(value.real);
  } else {
    name_ = std::to_string(value.integer);
  }
  has_name_ = true;
  return true;
}

void Builder::node_value(std::string_view name, const Value &value) {
  if (took_name(name, value)) return;
  set(Domain::node, static_cast<std::size_t>(graph_.node_count() - 1), slot(Domain::node, name), name, value);
}

// The name attribute wins over the label, and the label over the key, in whatever order the file
// gave them.
void Builder::end_node() {
  std::string name = has_name_ ? std::move(name_) : std::move(label_);
  graph_.node_name.back() = checked_node_name(std::move(name));
  // A moved-from string has an unspecified value, so both buffers are emptied for the next
  // element.
  name_.clear();
  label_.clear();
}

int Builder::node_number(std::string_view key) {
  resolve_deferred();
  return nodes_.find(key);
}

// Finds the node or adds it with no attributes. Adding one resets where_ and the name buffer, so
// call this before begin_arc, not while an arc is open, or the arc's own name is lost.
int Builder::node_of(std::string_view key, const Where &where) {
  if (const int number = node_number(key)) return number;
  begin_node(key, where);
  end_node();
  return graph_.node_count();
}

// Stores 0 for an end that is not found and records the arc in pending_, so that finish can look
// again once all nodes are known.
void Builder::resolve(Deferred &d) {
  const int t = nodes_.find(d.tail, d.tail_ahead), h = nodes_.find(d.head, d.head_ahead);
  graph_.tail[d.arc] = t;
  graph_.head[d.arc] = h;
  if (t == 0 || h == 0)
    pending_.push_back(std::make_unique<Pending>(Pending{d.arc, d.tail, d.head, t != 0, h != 0, d.where}));
}

void Builder::resolve_deferred() {
  for (; deferred_size_ > 0; --deferred_size_) {
    resolve(deferred_[deferred_next_]);
    deferred_next_ = (deferred_next_ + 1) % deferred_count;
  }
}

// The ends are node numbers from 1, or 0 for both when the overload by keys adds the arc and fills
// them in later.
void Builder::begin_arc(int tail, int head, const Where &where) {
  where_ = where;
  if (graph_.arc_count() == INT_MAX) refuse(where, _("the graph is too large for a .graph file"));
  graph_.add_arc({}, tail, head, 0, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
  arc_given_.push_back(0);
  has_name_ = false;
}

// Adds the arc at once, so its values can be set, but puts off the lookup of its ends through a
// ring of deferred_count entries.
void Builder::begin_arc(std::string_view tail, std::string_view head, const Where &where) {
  begin_arc(0, 0, where);
  // The oldest of a full ring is looked up, and the new arc takes its place.
  const std::size_t at = (deferred_next_ + deferred_size_) % deferred_count;
  if (deferred_size_ == deferred_count) {
    resolve(deferred_[deferred_next_]);
    deferred_next_ = (deferred_next_ + 1) % deferred_count;
  } else {
    ++deferred_size_;
  }
  Deferred &d = deferred_[at];
  d.arc = static_cast<std::size_t>(graph_.arc_count() - 1);
  d.tail.assign(tail);
  d.head.assign(head);
  // Starts loading both slots now. The lookup runs only when the ring comes round or is emptied,
  // by which time the memory has likely arrived, so large tables stall less.
  d.tail_ahead = nodes_.fetch(tail);
  d.head_ahead = nodes_.fetch(head);
  d.where = where;
}

void Builder::arc_value(std::string_view name, const Value &value) {
  if (took_name(name, value)) return;
  set(Domain::arc, static_cast<std::size_t>(graph_.arc_count() - 1), slot(Domain::arc, name), name, value);
}

// An arc without a name is called "a" and its number from 1, so the third one is "a3".
void Builder::end_arc() {
  std::string name = has_name_ ? std::move(name_) : "a" + std::to_string(graph_.arc_count());
  graph_.arc_name.back() = checked_arc_name(std::move(name));
  name_.clear();
}

// Turns a name into its index in the attribute table, a special slot for name or fill, or -1. A
// reader of tables can do this once per column and then use the slot for every row.
int Builder::slot(Domain domain, std::string_view name) {
  const bool node = domain == Domain::node;
  const std::size_t count = node ? node_fields.size() : arc_fields.size();
  for (std::size_t i = 0; i < count; ++i) {
    if ((node ? node_fields[i] : arc_fields[i]).name == name) return static_cast<int>(i);
  }
  if (name == name_attribute) return name_slot;
  if (name == fill_attribute) return fill_slot;
  return -1;
}

// The slot must come from slot() for nodes; the same index means another attribute among the arcs.
// The name goes through node_value, as set does not store it.
void Builder::node_slot_value(int slot, std::string_view name, const Value &value) {
  if (slot == name_slot) return node_value(name_attribute, value);
  set(Domain::node, static_cast<std::size_t>(graph_.node_count() - 1), slot, name, value);
}

void Builder::arc_slot_value(int slot, std::string_view name, const Value &value) {
  if (slot == name_slot) return arc_value(name_attribute, value);
  set(Domain::arc, static_cast<std::size_t>(graph_.arc_count() - 1), slot, name, value);
}

// Stores one value of the element at index. A real attribute also sets its bit in the given mask,
// from which finish tells an absent value from an explicit 0.
void Builder::set(Domain domain, std::size_t index, int slot, std::string_view name, const Value &value) {
  const bool node = domain == Domain::node;
  std::uint16_t &given = node ? node_given_[index] : arc_given_[index];
  if (slot >= 0 && slot < fill_slot) {
    const Attribute &a =
        node ? node_fields[static_cast<std::size_t>(slot)] : arc_fields[static_cast<std::size_t>(slot)];
    // Only a node's x and y may be rounded; any other integer attribute must be whole.
    if (a.kind == Kind::integer) {
      (graph_.*a.ints)[index] = whole(value, a.name, node && (a.name == "x" || a.name == "y"));
    } else {
      (graph_.*a.reals)[index] = real(value, a.name);
    }
    given = static_cast<std::uint16_t>(given | (1u << slot));
    return;
  }
  if (slot == fill_slot && value.kind == Value::Kind::text) {
    // The colour number from the colour, unless the file gives the number.
    constexpr unsigned color_bit = 1u << 3;  // "color" is fourth among the nodes' attributes, first among the arcs'
    const unsigned bit = node ? color_bit : 1u;
    int &number = (node ? graph_.node_color : graph_.arc_color)[index];
    const bool color_given = (given & bit) != 0;
    // Beside its colour, a fill is the colour's own (as our files write
    // it), found without a search of the palette; one that says another
    // colour is counted, as left out.
    if (color_given && same_fill(gfcli::trim(value.text), fill_of(number))) return;
    bool exact = true;
    const auto color = color_of_fill(value.text, exact);
    if (!color) {
      refuse(where_, format(_("the fill \"%s\" is not a colour \"#rrggbb\""), excerpt(value.text).c_str()));
    }
    if (color_given) {
      // Folds the number into the palette's 0 to 15 before comparing, negatives included: -3 gives
      // 13, and 18 gives 2. The number given stays, and the fill is only counted.
      if (!exact || *color != ((number % 16) + 16) % 16) ++fills_differing_;
    } else {
      // The colour's given bit stays clear, so a colour number that follows the fill replaces this
      // one.
      number = *color;
      if (!exact) fill_mapped_ = true;
    }
    return;
  }
  left_out(domain, name);
}

// Makes the name fit the format first and unique second, because fitting can turn two different
// names into the same one. Without the rename option either fault is refused.
std::string Builder::checked_node_name(std::string name) {
  const NameFault fault = name_fault(name, xml_names_);
  if (fault != NameFault::none) {
    if (!options_.rename) refuse(where_, name_fault_message("node", name, fault));
    std::string changed = fitted_name(name, xml_names_);
    renamed(name, changed);
    name = std::move(changed);
  }
  // The node was added in begin_node, so the count is already its own number.
  const int number = graph_.node_count();
  if (!names_.insert(name, number)) {
    if (!options_.rename) {
      refuse(where_, format(_("the node name \"%s\" is given to two nodes (the first is node %d); --rename numbers "
                              "the second"),
                            excerpt(name).c_str(), names_.find(name)));
    }
    // Tries numbers from 2 upwards until insert accepts a candidate, which also reserves that name
    // against later nodes.
    for (long long k = 2;; ++k) {
      std::string candidate = numbered_name(name, k);
      if (names_.insert(candidate, number)) {
        renamed(name, candidate);
        return candidate;
      }
    }
  }
  return name;
}

// Arc names must fit the format but need not be unique, so they enter no index.
std::string Builder::checked_arc_name(std::string name) {
  const NameFault fault = name_fault(name, xml_names_);
  if (fault == NameFault::none) return name;
  if (!options_.rename) refuse(where_, name_fault_message("arc", name, fault));
  std::string changed = fitted_name(name, xml_names_);
  renamed(name, changed);
  return changed;
}

// Settles what had to wait for the whole input: late arc ends, defaults, positions and notes. It
// moves the graph out, so the builder is spent afterwards.
Imported Builder::finish() {
  // Must empty the ring before the loop: node_number empties it too, and an arc added to pending_
  // then would invalidate the loop's iterators.
  resolve_deferred();
  for (const auto &p : pending_) {
    for (auto [key, known, end] :
         {std::tuple{&p->tail, p->tail_known, &graph_.tail}, std::tuple{&p->head, p->head_known, &graph_.head}}) {
      if (known) continue;
      // Looks again, as the node may have been declared after the arc.
      int number = node_number(*key);
      if (number == 0 && add_undeclared_ends_) {
        // The added node enters the index, so further arcs that name the same key find it and
        // added_ends_ counts it once.
        number = node_of(*key, p->where);
        ++added_ends_;
      }
      if (number == 0) {
        refuse(p->where,
               format(_("the arc refers to the node \"%s\", which the graph does not hold"), excerpt(*key).c_str()));
      }
      (*end)[p->arc] = number;
    }
  }
  pending_.clear();

  // Absent sizes take the graph's defaults, as the file gives them.
  const auto fill_defaults = [&](const auto &attributes, const std::vector<std::uint16_t> &given) {
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      const Attribute &a = attributes[i];
      if (a.fallback == nullptr) continue;
      // Read only now, because the graph's own defaults may have come after the nodes and arcs.
      const int value = graph_.*a.fallback;
      std::vector<int> &field = graph_.*a.ints;
      for (std::size_t k = 0; k < given.size(); ++k) {
        // Tests the given bit and not the value, so an explicit 0 stays 0.
        if ((given[k] & (1u << i)) == 0) field[k] = value;
      }
    }
  };
  fill_defaults(node_fields, node_given_);
  fill_defaults(arc_fields, arc_given_);

  std::vector<bool> positioned(node_given_.size());
  // Bits 1 and 2 are x and y. Either one alone makes a node count as positioned, and the other
  // coordinate keeps its 0.
  for (std::size_t k = 0; k < node_given_.size(); ++k) positioned[k] = (node_given_[k] & 0b110) != 0;
  Imported result;
  if (const int unplaced = place_on_circle(graph_, positioned)) {
    result.notes.push_back(format(ngettext("%d node had no position and was placed on a circle; 'graphfile draw "
                                           "--layout neato' (or sfdp) lays it out",
                                           "%d nodes had no position and were placed on a circle; 'graphfile draw "
                                           "--layout neato' (or sfdp) lays them out",
                                           static_cast<unsigned long>(unplaced)),
                                  unplaced));
  }
  if (rounded_) result.notes.push_back(_("positions that were not whole numbers were rounded"));
  if (rounded_reals_ > 0) {
    result.notes.push_back(
        format(ngettext("%lld real was rounded to 7 significant digits",
                        "%lld reals were rounded to 7 significant digits", static_cast<unsigned long>(rounded_reals_)),
               rounded_reals_));
  }
  if (fills_differing_ > 0) {
    result.notes.push_back(format(_("%lld fill values differ from their color and were left out"), fills_differing_));
  }
  if (fill_mapped_) {
    result.notes.push_back(_("fill colours outside the 16-colour palette were given the nearest palette colour"));
  }
  if (renames_ > 0) {
    std::string list;
    for (std::size_t i = 0; i < renamed_.size(); ++i) list += (i == 0 ? "" : ", ") + renamed_[i];
    // The list holds at most shown_renames entries while renames_ counts every change; the
    // difference is what the list leaves unsaid.
    if (renames_ > static_cast<long long>(shown_renames)) {
      list += format(_(" and %lld more"), renames_ - static_cast<long long>(shown_renames));
    }
    result.notes.push_back(
        format(ngettext("%lld name was changed to fit a .graph file: %s",
                        "%lld names were changed to fit a .graph file: %s", static_cast<unsigned long>(renames_)),
               renames_, list.c_str()));
  }
  if (!left_out_.empty()) {
    std::string list;
    for (const std::string &name : left_out_) list += (list.empty() ? "" : ", ") + name;
    result.notes.push_back(format(_("attributes that a .graph file cannot hold were left out: %s"), list.c_str()));
  }
  if (!left_out_text_.empty()) {
    std::string list;
    for (const std::string &name : left_out_text_) list += (list.empty() ? "" : ", ") + name;
    result.notes.push_back(format(
        _("attributes declared as text under the name of a number of a .graph file were left out: %s"), list.c_str()));
  }
  if (added_ends_ > 0) {
    result.notes.push_back(
        format(_("%lld nodes that arcs refer to were not declared by the file and were added"), added_ends_));
  }
  // Notes handed in by the reader follow the builder's own, in the order they were given.
  for (std::string &n : notes_) result.notes.push_back(std::move(n));
  result.graph = std::move(graph_);
  return result;
}

}  // namespace gfformats
