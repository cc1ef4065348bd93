/*
 * Draws names from a seeded generator and, for the crowded set, keeps those whose search starts
 * below slot `window`. Starts finds that slot through the index's own key and start_slot, or
 * through std::hash for long names under the unkeyed choice. The same seed and arguments give the
 * same names again.
 */
#include "flood_names.h"

#include <functional>
#include <random>
#include <string_view>
#include <unordered_set>

namespace flood {
namespace {

using graphfile::NodeIndex;

// A name of `length` bytes from '!' to '~', nine from each draw.
std::string random_name(std::mt19937_64 &random, std::size_t length) {
  std::string name(length, ' ');
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // 94^9 is about 5.7e17 and fits in 64 bits; 94^10, about 5.4e19, does not, so a tenth digit
    // would be skewed. Byte 9 therefore starts a new draw.
    if (i % 9 == 0) bits = random();
    name[i] = static_cast<char>('!' + bits % 94);
    bits /= 94;
  }
  return name;
}

// Where names start under one `Against`.
class Starts {
 public:
  explicit Starts(const Against &against)
      : secret_(against.unkeyed ? unkeyed_secret() : against.secret),
        by_std_hash_(against.unkeyed),
        index_(1, nullptr, {.secret = &secret_}) {}  // only for its hash: it enters nothing

  std::size_t operator()(const std::string &name, std::size_t slots) const {
    // The mask keeps the hash's low bits, so `slots` has to be a power of two.
    if (by_std_hash_ && name.size() > 12) return std::hash<std::string_view>{}(name) & (slots - 1);
    return NodeIndex::start_slot(index_.key(name), slots);
  }

 private:
  // Declared before index_, whose constructor is given its address: members are initialised in
  // this order.
  NodeIndex::Secret secret_;
  bool by_std_hash_;
  NodeIndex index_;
};

}  // namespace

NodeIndex::Secret unkeyed_secret() {
  NodeIndex::Secret secret{};
  secret.short_xor = 0;
  secret.short_multiplier = 1;
  secret.low_xor = 0;
  secret.low_multiplier = 1;
  secret.high_xor = 0;
  secret.high_multiplier = 0x9E3779B97F4A7C15ULL;
  return secret;
}

NodeIndex::Secret fixed_secret(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  NodeIndex::Secret secret{};
  for (std::uint64_t *word : {&secret.short_xor, &secret.short_multiplier, &secret.low_xor, &secret.low_multiplier,
                              &secret.high_xor, &secret.high_multiplier}) {
    *word = random();
  }
  for (unsigned char &byte : secret.long_key) byte = static_cast<unsigned char>(random());
  return secret;
}

std::size_t start_of(const std::string &name, std::size_t slots, const Against &against) {
  return Starts(against)(name, slots);
}

std::vector<std::string> crowded_names(std::size_t count, std::size_t length, std::size_t window,
                                       const Against &against, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  const std::size_t slots = NodeIndex::full_slots(count);
  const Starts starts(against);
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  while (names.size() < count) {
    std::string name = random_name(random, length);
    // The slot test comes first, so `seen` holds kept names alone. With 1024 slots and a window of
    // 16, an even hash passes about one draw in 64; a window of 0 never ends the loop.
    if (starts(name, slots) < window && seen.insert(name).second) names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> ordinary_names(std::size_t count, std::size_t length, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  while (names.size() < count) {
    std::string name = random_name(random, length);
    if (seen.insert(name).second) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace flood
