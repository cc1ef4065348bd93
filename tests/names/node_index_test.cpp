// The node index against std::unordered_map: every name entered is found
// with its first number, every name left out (one byte off, a byte short, a
// byte long) is not, and a second entry of a name is refused.  The graphs
// mix the two tables (names of up to 7 bytes and longer ones) in either
// order of first name, make the table of the other class grow many times,
// crowd names onto one start, and lower the distance a short name's word
// keeps, so that words farther away are confirmed by the node's name; and
// names made to differ only in their search's start are told apart.  The
// same graphs again with the longest search lowered, so that the index
// moves its names to the ordered tree at the start, midway or while a
// table grows, must give the same answers.
//
// Against hostile names: names picked to crowd the unkeyed hashes, or the
// keyed ones under a key known to the picker, make an index of another key
// search no further than ordinary names do (the length of its searches is
// counted, not timed); under the key they were picked against, they move
// it to the tree.  Two indexes never share a key.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/flood_names.h"
#include "read/node_index.h"
#include "runtime/runtime.h"

namespace {

using graphfile::NodeIndex;

constexpr auto whole = ~std::uint64_t{0};
constexpr auto unbounded = ~std::size_t{0};

struct Case {
  const char *what;
  std::size_t nodes;
  std::size_t shortest, longest;  // name lengths, drawn evenly
  bool first_long;                // the first node's name is longer than 7 bytes
  std::uint64_t longest_step;     // ~0: the word's whole field
  std::size_t longest_probe = NodeIndex::default_longest_probe;
  const NodeIndex::Secret *secret = nullptr;  // none: the index's own
};

// Names as the loader hands them over: one NUL-terminated block per node.
class Names {
 public:
  explicit Names(const std::vector<std::string> &texts) : texts_(texts) {
    for (const std::string &text : texts_) pointers_.push_back(text.c_str());
  }
  const char *const *blocks() const { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<const char *> pointers_;
};

std::string random_name(std::mt19937_64 &random, std::size_t size) {
  std::string name(size, ' ');
  // Every byte but NUL, so packed names use all their bits.
  for (char &c : name) c = static_cast<char>(1 + random() % 255);
  return name;
}

// The key of `name` both ways: byte by byte, and with the wide loads that
// need 16 readable bytes after the name's start.
std::vector<NodeIndex::Key> keys_of(const NodeIndex &index, const std::string &name, std::string &padded) {
  padded = name + std::string(16, 'x');
  const NodeIndex::Key plain = index.key(name);
  const NodeIndex::Key wide = index.key_of_padded(std::string_view(padded.data(), name.size()));
  EXPECT_EQ(plain.hash, wide.hash);
  EXPECT_EQ(plain.low, wide.low);
  EXPECT_EQ(plain.high, wide.high);
  return {plain, wide};
}

// What an index showed after `check`.
struct Seen {
  bool ordered;
  std::size_t longest_probe;
};

// Enters `order` as nodes 1, 2, ... and looks up every name, the ones
// entered, variants of them, and `absent`.
Seen check(const Case &c, const std::vector<std::string> &order, const std::vector<std::string> &absent = {}) {
  SCOPED_TRACE(c.what);
  const Names names(order);
  const char *const *blocks = names.blocks();
  NodeIndex index(order.size(), blocks,
                  {.longest_step = c.longest_step, .longest_probe = c.longest_probe, .secret = c.secret});
  std::unordered_map<std::string, std::uint32_t> expected;
  std::string padded;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto number = static_cast<std::uint32_t>(i + 1);
    NodeIndex::Key key = index.key(order[i]);
    key.name = std::string_view(blocks[i], order[i].size());
    const bool fresh = expected.emplace(order[i], number).second;
    if (index.insert(key, number) != fresh) {
      ADD_FAILURE() << "node " << number << (fresh ? " was not entered" : " was entered twice");
      return {};
    }
  }
  for (const auto &[name, number] : expected) {
    for (const NodeIndex::Key &key : keys_of(index, name, padded)) {
      if (index.find(key) != number) {
        ADD_FAILURE() << "node " << number << ", a name of " << name.size() << " bytes, found as " << index.find(key);
        return {};
      }
    }
    std::vector<std::string> others = {name.substr(0, name.size() - 1), name + "a", name, name};
    others[2].front() = others[2].front() == 'q' ? 'r' : 'q';
    others[3].back() = others[3].back() == 'q' ? 'r' : 'q';
    for (const std::string &other : others) {
      if (other.empty() || expected.count(other) != 0) continue;
      for (const NodeIndex::Key &key : keys_of(index, other, padded)) {
        if (index.find(key) != 0) {
          ADD_FAILURE() << "found a name never entered, of " << other.size() << " bytes";
          return {};
        }
      }
    }
  }
  for (const std::string &name : absent) {
    for (const NodeIndex::Key &key : keys_of(index, name, padded)) EXPECT_EQ(index.find(key), 0U);
  }
  return {index.ordered(), index.longest_probe()};
}

// `c.nodes` names of `c.shortest` to `c.longest` bytes, the first one short
// or long as `c` says, and a duplicate of every fiftieth.
std::vector<std::string> names_for(const Case &c, std::mt19937_64 &random) {
  std::vector<std::string> order;
  std::uniform_int_distribution<std::size_t> size(c.shortest, c.longest);
  order.push_back(c.first_long ? random_name(random, 8 + random() % 10) : random_name(random, 1 + random() % 7));
  while (order.size() < c.nodes) order.push_back(random_name(random, size(random)));
  // Duplicates, of either class, the second entry refused.
  for (std::size_t i = 0; i < c.nodes / 50; ++i) order.push_back(order[random() % order.size()]);
  return order;
}

TEST(NodeIndex, FindsWhatWasEnteredAndNothingElse) {
  const Case cases[] = {
      {"short names only", 20000, 1, 7, false, whole},
      {"long names only", 20000, 8, 40, true, whole},
      {"mixed, short first", 20000, 1, 20, false, whole},
      {"mixed, long first: the short table grows", 20000, 1, 20, true, whole},
      {"one long name, then short ones", 50000, 7, 7, true, whole},
      {"names past 12 bytes, longer than the first: their copies grow", 20000, 13, 300, true, whole},
      {"every short word confirmed by name", 5000, 1, 12, false, 0},
      {"distances above 1 confirmed by name", 5000, 1, 12, true, 1},
      {"a handful of nodes", 5, 1, 20, false, whole},
  };
  std::mt19937_64 random(20261221);
  for (const Case &c : cases) {
    const Seen seen = check(c, names_for(c, random));
    EXPECT_FALSE(seen.ordered) << c.what;
  }
}

// The same graphs when a search may pass only a few slots: the index moves
// to its ordered tree at its first crowded start, as early as the second
// name or after thousands, or while the table of the other class grows,
// and answers as before.
TEST(NodeIndex, TheOrderedTreeAnswersAsTheTablesDo) {
  const Case cases[] = {
      {"short names only, no search past the start", 20000, 1, 7, false, whole, 0},
      {"long names only, no search past the start", 20000, 8, 40, true, whole, 0},
      {"mixed, short first, searches of up to 2", 20000, 1, 20, false, whole, 2},
      {"mixed, long first, searches of up to 3", 20000, 1, 20, true, whole, 3},
      {"one long name, then short ones, searches of up to 5", 50000, 7, 7, true, whole, 5},
      {"names past 12 bytes growing their copies, searches of up to 2", 20000, 13, 300, true, whole, 2},
      {"short words confirmed by name, searches of up to 1", 5000, 1, 12, false, 0, 1},
      {"a handful of nodes, no search past the start", 5, 1, 20, false, whole, 0},
  };
  std::mt19937_64 random(20261222);
  for (const Case &c : cases) {
    const Seen seen = check(c, names_for(c, random));
    EXPECT_LE(seen.longest_probe, c.longest_probe) << c.what;
    if (c.nodes > 100) {
      EXPECT_TRUE(seen.ordered) << c.what;
    }
  }
}

// Names whose searches all start at the same word of the full-size short
// table: their words lie far from their start, beyond what the word keeps
// when the field is lowered, and every search runs through all of them.
TEST(NodeIndex, NamesCrowdedOnOneStartAreAllFound) {
  const NodeIndex::Secret secret = flood::fixed_secret(7);
  const flood::Against against{.unkeyed = false, .secret = secret};
  std::mt19937_64 random(7);
  constexpr std::size_t nodes = 600;
  // The full-size table for 600 nodes has 2048 words.
  std::vector<std::string> order;
  while (order.size() < nodes) {
    std::string name = random_name(random, 7);
    if (flood::start_of(name, 2048, against) == 1234) order.push_back(name);
  }
  for (const std::uint64_t longest_step : {~std::uint64_t{0}, std::uint64_t{100}, std::uint64_t{3}}) {
    // With no limit on a search, the tables hold them all; with the limit,
    // the tree does.
    const Seen tables = check({"crowded", nodes, 7, 7, false, longest_step, unbounded, &secret}, order);
    EXPECT_FALSE(tables.ordered);
    EXPECT_EQ(tables.longest_probe, nodes - 1);
    EXPECT_TRUE(check({"crowded, limited", nodes, 7, 7, false, longest_step, 128, &secret}, order).ordered);
  }
}

// The name of up to 7 bytes whose hash under `secret` is `hash`: the short
// table's hash undone step by step.  False when a byte of it would be NUL.
bool name_of_hash(std::uint64_t hash, const NodeIndex::Secret &secret, std::string &name) {
  constexpr std::uint64_t bits56 = (std::uint64_t{1} << 56) - 1;
  const auto inverse = [](std::uint64_t odd) {
    std::uint64_t x = odd;
    for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
    return x;
  };
  std::uint64_t h = hash;
  h ^= h >> 29;
  h = (h * inverse(0xC4CEB9FE1A85EC53ULL)) & bits56;
  h ^= h >> 32;
  h = (h * inverse(0xFF51AFD7ED558CCDULL)) & bits56;
  h ^= h >> 29;
  h = ((h * inverse(secret.short_multiplier | 1)) & bits56) ^ (secret.short_xor & bits56);
  name.clear();
  for (int i = 0; i < 7; ++i) {
    const auto byte = static_cast<char>((h >> (8 * i)) & 0xFF);
    if (byte == 0) return false;
    name.push_back(byte);
  }
  return true;
}

// A word far from its start keeps only that it is far, so two names whose
// hashes differ only in the start look the same there: the node's name
// must tell them apart.  Ten names fill the words from one start, and the
// ones that come after them share every other bit of their hashes.
TEST(NodeIndex, FarWordsOfNamesDifferingOnlyInTheirStartAreToldApartByName) {
  constexpr std::size_t nodes = 600;  // 2048 words: the start is the hash's top 11 bits
  constexpr unsigned rest_bits = 56 - 11;
  const NodeIndex::Secret secret = flood::fixed_secret(11);
  const NodeIndex hasher(1, nullptr, {.secret = &secret});
  std::mt19937_64 random(11);
  std::vector<std::string> order;
  std::string name;
  const auto add = [&](std::uint64_t start, std::uint64_t rest) {
    const std::uint64_t hash = (start << rest_bits) | rest;
    if (!name_of_hash(hash, secret, name)) return false;
    EXPECT_EQ(hasher.key(name).hash, hash);
    order.push_back(name);
    return true;
  };
  while (order.size() < 10) add(100, random() & ((std::uint64_t{1} << rest_bits) - 1));
  std::uint64_t rest = 0;
  do {
    rest = random() & ((std::uint64_t{1} << rest_bits) - 1);
  } while (!name_of_hash((std::uint64_t{101} << rest_bits) | rest, secret, name) ||
           !name_of_hash((std::uint64_t{102} << rest_bits) | rest, secret, name) ||
           !name_of_hash((std::uint64_t{103} << rest_bits) | rest, secret, name));
  add(101, rest);
  add(102, rest);
  // Left out, so its search meets both: it must find neither.
  add(103, rest);
  const std::string absent = order.back();
  order.pop_back();
  while (order.size() < nodes) order.push_back(random_name(random, 1 + random() % 7));
  check({"same rest, starts 101 and 102", nodes, 7, 7, false, 3, unbounded, &secret}, order, {absent});
}

// One length of each class: up to 7 bytes, 8 to 12, longer.
constexpr std::size_t class_lengths[] = {7, 12, 16};

// Names picked against the hashes as they were before keys crowd one run
// of a few thousand slots, which every insert had to walk: with the index's
// own key their searches are as short as ordinary names' are.  The same
// holds for names picked against a key the index does not have; under the
// key they were picked against, the index turns to its tree and still
// answers right.
TEST(NodeIndex, NamesPickedAgainstAKeyAreSpreadByAnother) {
  constexpr std::size_t nodes = 2000;  // 4096 slots at full size
  constexpr std::size_t window = 16;   // every search starts in slots 0 to 15
  const NodeIndex::Secret picked_against = flood::fixed_secret(17);
  for (const std::size_t length : class_lengths) {
    SCOPED_TRACE(length);
    const std::vector<std::string> ordinary = flood::ordinary_names(nodes, length, 1);
    const std::vector<std::string> unkeyed = flood::crowded_names(nodes, length, window, {}, 2);
    const std::vector<std::string> keyed =
        flood::crowded_names(nodes, length, window, {.unkeyed = false, .secret = picked_against}, 3);
    const Case own{"own key", nodes, length, length, length > 7, whole};
    const Seen baseline = check(own, ordinary);
    for (const auto *names : {&unkeyed, &keyed}) {
      const Seen seen = check(own, *names);
      EXPECT_FALSE(seen.ordered);
      // Ordinary names' longest search here is about 20 slots.
      EXPECT_LT(seen.longest_probe, 64U);
      EXPECT_LT(baseline.longest_probe, 64U);
    }
    // Unkeyed, as before: the names form one run of all of them.
    if (length <= 12) {
      const NodeIndex::Secret before = flood::unkeyed_secret();
      const Seen flooded = check({"unkeyed", nodes, length, length, length > 7, whole, unbounded, &before}, unkeyed);
      EXPECT_GT(flooded.longest_probe, nodes - window - 1);
    }
    const Seen known =
        check({"the key picked against", nodes, length, length, length > 7, whole, 128, &picked_against}, keyed);
    EXPECT_TRUE(known.ordered);
    EXPECT_LE(known.longest_probe, 128U);
  }
}

// The name check's quick test meets the same names: it tells a duplicate
// among crowded names, and finds none where there is none.
TEST(NodeIndex, AllDistinctIsRightOnCrowdedNames) {
  for (const std::size_t length : class_lengths) {
    std::vector<std::string> names = flood::crowded_names(1000, length, 16, {}, 4);
    std::vector<const char *> blocks;
    for (const std::string &name : names) blocks.push_back(name.c_str());
    EXPECT_TRUE(NodeIndex::all_distinct(static_cast<int>(blocks.size()), blocks.data())) << length;
    blocks.push_back(blocks[567]);
    EXPECT_FALSE(NodeIndex::all_distinct(static_cast<int>(blocks.size()), blocks.data())) << length;
  }
}

// Each index draws a key of its own: the same name hashes differently in
// two of them, in every class, and the system's random source gives
// different bytes each time.
TEST(NodeIndex, EveryIndexHasAKeyOfItsOwn) {
  const NodeIndex first(10, nullptr);
  const NodeIndex second(10, nullptr);
  for (const std::string name : {"n1", "north_west", "a name of many more bytes"}) {
    EXPECT_NE(first.key(name).hash, second.key(name).hash) << name;
    // Within one index a key is the same each time.
    EXPECT_EQ(first.key(name).hash, first.key(name).hash) << name;
  }
  unsigned char a[32], b[32];
  graphfile::rt::random_bytes(a, sizeof a);
  graphfile::rt::random_bytes(b, sizeof b);
  EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

}  // namespace
