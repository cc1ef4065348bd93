// The node index against std::unordered_map: every name entered is found
// with its first number, every name left out (one byte off, a byte short, a
// byte long) is not, and a second entry of a name is refused.  The graphs
// mix the two tables (names of up to 7 bytes and longer ones) in either
// order of first name, make the table of the other class grow many times,
// crowd names onto one start, and lower the distance a short name's word
// keeps, so that words farther away are confirmed by the node's name; and
// names made to differ only in their search's start are told apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "read/node_index.h"

namespace {

using graphfile::NodeIndex;

struct Case {
  const char *what;
  std::size_t nodes;
  std::size_t shortest, longest;  // name lengths, drawn evenly
  bool first_long;                // the first node's name is longer than 7 bytes
  std::uint64_t longest_step;     // ~0: the word's whole field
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
std::vector<NodeIndex::Key> keys_of(const std::string &name, std::string &padded) {
  padded = name + std::string(16, 'x');
  const NodeIndex::Key plain = NodeIndex::key(name);
  const NodeIndex::Key wide = NodeIndex::key_of_padded(std::string_view(padded.data(), name.size()));
  EXPECT_EQ(plain.hash, wide.hash);
  EXPECT_EQ(plain.low, wide.low);
  EXPECT_EQ(plain.high, wide.high);
  return {plain, wide};
}

// Enters `order` as nodes 1, 2, ... and looks up every name, the ones
// entered, variants of them, and `absent`.
void check(const Case &c, const std::vector<std::string> &order, const std::vector<std::string> &absent = {}) {
  SCOPED_TRACE(c.what);
  const Names names(order);
  const char *const *blocks = names.blocks();
  NodeIndex index(order.size(), blocks, c.longest_step);
  std::unordered_map<std::string, std::uint32_t> expected;
  std::string padded;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto number = static_cast<std::uint32_t>(i + 1);
    NodeIndex::Key key = NodeIndex::key(order[i]);
    key.name = std::string_view(blocks[i], order[i].size());
    const bool fresh = expected.emplace(order[i], number).second;
    ASSERT_EQ(index.insert(key, number), fresh) << "node " << number;
  }
  for (const auto &[name, number] : expected) {
    for (const NodeIndex::Key &key : keys_of(name, padded)) ASSERT_EQ(index.find(key), number) << name.size();
    std::vector<std::string> others = {name.substr(0, name.size() - 1), name + "a", name, name};
    others[2].front() = others[2].front() == 'q' ? 'r' : 'q';
    others[3].back() = others[3].back() == 'q' ? 'r' : 'q';
    for (const std::string &other : others) {
      if (other.empty() || expected.count(other) != 0) continue;
      for (const NodeIndex::Key &key : keys_of(other, padded)) ASSERT_EQ(index.find(key), 0U) << other.size();
    }
  }
  for (const std::string &name : absent) {
    for (const NodeIndex::Key &key : keys_of(name, padded)) EXPECT_EQ(index.find(key), 0U);
  }
}

TEST(NodeIndex, FindsWhatWasEnteredAndNothingElse) {
  constexpr auto whole = ~std::uint64_t{0};
  const Case cases[] = {
      {"short names only", 20000, 1, 7, false, whole},
      {"long names only", 20000, 8, 40, true, whole},
      {"mixed, short first", 20000, 1, 20, false, whole},
      {"mixed, long first: the short table grows", 20000, 1, 20, true, whole},
      {"one long name, then short ones", 50000, 7, 7, true, whole},
      {"every short word confirmed by name", 5000, 1, 12, false, 0},
      {"distances above 1 confirmed by name", 5000, 1, 12, true, 1},
      {"a handful of nodes", 5, 1, 20, false, whole},
  };
  std::mt19937_64 random(20261221);
  for (const Case &c : cases) {
    std::vector<std::string> order;
    std::uniform_int_distribution<std::size_t> size(c.shortest, c.longest);
    order.push_back(c.first_long ? random_name(random, 8 + random() % 10) : random_name(random, 1 + random() % 7));
    while (order.size() < c.nodes) order.push_back(random_name(random, size(random)));
    // Duplicates, of either class, the second entry refused.
    for (std::size_t i = 0; i < c.nodes / 50; ++i) order.push_back(order[random() % order.size()]);
    check(c, order);
  }
}

// Names whose searches all start at the same word of the full-size short
// table: their words lie far from their start, beyond what the word keeps
// when the field is lowered, and every search runs through all of them.
TEST(NodeIndex, NamesCrowdedOnOneStartAreAllFound) {
  std::mt19937_64 random(7);
  constexpr std::size_t nodes = 600;
  // The full-size table for 600 nodes has 2048 words; the search starts at
  // the hash's top 11 of 56 bits.
  std::vector<std::string> order;
  while (order.size() < nodes) {
    std::string name = random_name(random, 7);
    if (NodeIndex::key(name).hash >> (56 - 11) == 1234) order.push_back(name);
  }
  for (const std::uint64_t longest_step : {~std::uint64_t{0}, std::uint64_t{100}, std::uint64_t{3}}) {
    check({"crowded", nodes, 7, 7, false, longest_step}, order);
  }
}

// The name of up to 7 bytes whose hash is `hash`: the short table's hash
// undone step by step.  False when a byte of it would be NUL.
bool name_of_hash(std::uint64_t hash, std::string &name) {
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
  std::mt19937_64 random(11);
  std::vector<std::string> order;
  std::string name;
  const auto add = [&](std::uint64_t start, std::uint64_t rest) {
    const std::uint64_t hash = (start << rest_bits) | rest;
    if (!name_of_hash(hash, name)) return false;
    EXPECT_EQ(NodeIndex::key(name).hash, hash);
    order.push_back(name);
    return true;
  };
  while (order.size() < 10) add(100, random() & ((std::uint64_t{1} << rest_bits) - 1));
  std::uint64_t rest = 0;
  do {
    rest = random() & ((std::uint64_t{1} << rest_bits) - 1);
  } while (!name_of_hash((std::uint64_t{101} << rest_bits) | rest, name) ||
           !name_of_hash((std::uint64_t{102} << rest_bits) | rest, name) ||
           !name_of_hash((std::uint64_t{103} << rest_bits) | rest, name));
  add(101, rest);
  add(102, rest);
  // Left out, so its search meets both: it must find neither.
  add(103, rest);
  const std::string absent = order.back();
  order.pop_back();
  while (order.size() < nodes) order.push_back(random_name(random, 1 + random() % 7));
  check({"same rest, starts 101 and 102", nodes, 7, 7, false, 3}, order, {absent});
}

}  // namespace
