#include "read/node_index.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "read/siphash.h"

namespace graphfile {

namespace {

// Bits of the largest node number.
unsigned number_bits(std::size_t count) {
  return std::max(1U, static_cast<unsigned>(std::bit_width(count)));
}

// The short table's first size when names of up to 7 bytes are not the
// first: small, but with room for a distance of up to 3 beside the number.
std::size_t short_words_at_least(std::size_t count) {
  const unsigned bits = number_bits(count);
  return std::max(std::size_t{16}, std::size_t{1} << (bits > 6 ? bits - 6 : 0));
}

constexpr std::size_t first_long_slots = 16;

// `given`, or one from the system's random source, with the multipliers
// odd and the short ones within 56 bits.
NodeIndex::Secret usable_secret(const NodeIndex::Secret *given) {
  NodeIndex::Secret secret;
  if (given != nullptr) {
    secret = *given;
  } else {
    rt::random_bytes(&secret, sizeof secret);
  }
  constexpr std::uint64_t bits56 = (std::uint64_t{1} << 56) - 1;
  secret.short_xor &= bits56;
  secret.short_multiplier = (secret.short_multiplier | 1) & bits56;
  secret.low_multiplier |= 1;
  secret.high_multiplier |= 1;
  return secret;
}

}  // namespace

NodeIndex::ShortTable::ShortTable(std::size_t words, std::size_t count, const Tuning &tuning)
    : block_(words * sizeof(std::uint64_t)),
      words_(static_cast<std::uint64_t *>(block_.get())),  // zero bytes: every word empty
      mask_(words - 1),
      limit_(tuning.longest_probe) {
  const auto k = static_cast<unsigned>(std::countr_zero(words));
  const unsigned n = number_bits(count);
  rest_bits_ = 56 - k;
  number_shift_ = 64 - n;
  const unsigned step_bits = number_shift_ - rest_bits_;  // at least 2: see short_words_at_least
  rest_mask_ = (std::uint64_t{1} << rest_bits_) - 1;
  key_mask_ = (std::uint64_t{1} << number_shift_) - 1;
  top_step_ = std::min((std::uint64_t{1} << step_bits) - 1, tuning.longest_step);
}

NodeIndex::Entered NodeIndex::ShortTable::insert(const Key &key, std::uint32_t number, const char *const *names) {
  std::size_t i = key.hash >> rest_bits_;
  for (std::uint64_t step = 0;; ++step, i = (i + 1) & mask_) {
    if (step > limit_) return Entered::too_far;
    std::uint64_t &w = words_[i];
    const std::uint64_t kept = step < top_step_ ? step : top_step_;
    if (w == 0) {
      w = word(key.hash, kept, number);
      ++entries_;
      longest_probe_ = std::max<std::size_t>(longest_probe_, step);
      return Entered::added;
    }
    if ((w & key_mask_) == word(key.hash, kept, 0) &&
        (kept < top_step_ || same_name(names[(w >> number_shift_) - 1], key))) {
      return Entered::present;
    }
  }
}

bool NodeIndex::ShortTable::place(std::uint64_t hash, std::uint32_t number) {
  std::size_t i = hash >> rest_bits_;
  std::uint64_t step = 0;
  while (words_[i] != 0) {
    if (++step > limit_) return false;
    i = (i + 1) & mask_;
  }
  words_[i] = word(hash, step < top_step_ ? step : top_step_, number);
  ++entries_;
  longest_probe_ = std::max<std::size_t>(longest_probe_, step);
  return true;
}

bool NodeIndex::ShortTable::move_to(ShortTable &bigger, const NodeIndex &owner) const {
  for (std::size_t i = 0; i <= mask_; ++i) {
    const std::uint64_t w = words_[i];
    if (w == 0) continue;
    const auto number = static_cast<std::uint32_t>(w >> number_shift_);
    const std::uint64_t step = (w & key_mask_) >> rest_bits_;
    std::uint64_t hash;
    if (step < top_step_) {
      // The word and its place give back the whole hash.
      const std::size_t start = (i - step) & mask_;
      hash = (std::uint64_t{start} << rest_bits_) | (w & rest_mask_);
    } else {
      hash = owner.key(owner.names_[number - 1]).hash;
    }
    if (!bigger.place(hash, number)) return false;
  }
  return true;
}

NodeIndex::NodeIndex(std::size_t count, const char *const *names) : NodeIndex(count, names, Tuning{}) {}

NodeIndex::NodeIndex(std::size_t count, const char *const *names, const Tuning &tuning)
    : secret_(usable_secret(tuning.secret)),
      count_(count),
      tuning_(tuning),
      names_(names),
      short_(short_words_at_least(count), count, tuning),
      table_(first_long_slots * sizeof(Slot)),
      slots_(static_cast<Slot *>(table_.get())),  // zero bytes: every slot empty
      mask_(first_long_slots - 1) {
  tuning_.secret = nullptr;  // copied: the caller's need not outlive the index
}

NodeIndex::Key NodeIndex::key(std::string_view name) const {
  Key key{name, 0, 0, 0};
  // Packed in registers, byte by byte: a copy through memory here would
  // stall the wide loads that compare it.
  const auto *bytes = reinterpret_cast<const unsigned char *>(name.data());
  const std::size_t size = name.size();
  if (size <= inline_name) {
    for (std::size_t i = 0; i < size && i < 8; ++i) key.low |= std::uint64_t{bytes[i]} << (8 * i);
    for (std::size_t i = 8; i < size; ++i) key.high |= std::uint32_t{bytes[i]} << (8 * (i - 8));
    key.hash = size <= short_name ? short_hash(key.low) : inline_hash(key.low, key.high);
  } else {
    key.hash = long_hash(name);
    // A packed name's first byte is never 0 (names are not empty and hold
    // no NUL), so this form cannot meet one.
    key.low = (key.hash & 0xFFFF) << 48;
    key.high = static_cast<std::uint32_t>(key.hash >> 16);
  }
  return key;
}

std::uint64_t NodeIndex::long_hash(std::string_view name) const {
  // SipHash-1-3, the form hash tables use: at 13 to 64 bytes it took half
  // to two thirds of SipHash-2-4's time.
  return siphash<1, 3>(name, secret_.long_key);
}

std::size_t NodeIndex::longest_probe() const {
  return std::max({short_.longest_probe(), long_probe_, table_probe_});
}

bool NodeIndex::all_distinct(int count, const char *const *names) {
  // At millions of names each insert would wait on memory: keys are made a
  // few names ahead and their slots fetched meanwhile.
  NodeIndex index(static_cast<std::size_t>(count), names);
  constexpr int ahead = 16;
  Key keys[ahead];
  for (int i = 0; i < count && i < ahead; ++i) {
    keys[i] = index.key(names[i]);
    index.prefetch(keys[i]);
  }
  for (int i = 0; i < count; ++i) {
    const Key next = keys[i % ahead];
    if (i + ahead < count) {
      keys[i % ahead] = index.key(names[i + ahead]);
      index.prefetch(keys[i % ahead]);
    }
    if (!index.insert(next, static_cast<std::uint32_t>(i) + 1)) return false;
  }
  return true;
}

std::uint64_t NodeIndex::keep_long_name(std::string_view name) {
  const std::uint64_t offset = long_names_.size();
  const std::size_t entry = sizeof(std::uint32_t) + name.size();
  if (name.size() > UINT32_MAX || offset + entry > longest_offset) throw std::bad_alloc();
  if (long_names_.capacity() - offset < entry) {
    // Room for the nodes left at this name's size, as most files name
    // their nodes alike, but never more at once than a bound, as one long
    // name among short ones says nothing of the rest; past that, the
    // block doubles.
    constexpr std::size_t most_at_once = std::size_t{1} << 26;
    const std::size_t left = count_ > long_entries_ ? count_ - long_entries_ : 1;
    const std::size_t guess = std::min(left, most_at_once / entry + 1) * entry;
    long_names_.reserve(offset + std::max<std::size_t>(offset, guess));
  }
  const auto size = static_cast<std::uint32_t>(name.size());
  const auto *size_bytes = reinterpret_cast<const char *>(&size);
  long_names_.insert(long_names_.end(), size_bytes, size_bytes + sizeof size);
  long_names_.insert(long_names_.end(), name.begin(), name.end());
  return offset;
}

bool NodeIndex::insert(const Key &key, std::uint32_t number) {
  if (ordered_) return insert_ordered(number, key.name.size());
  const bool is_short = key.name.size() <= short_name;
  if (!sized_) {
    // Most files name their nodes alike: the first name's table gets room
    // for every node, so it never grows.
    sized_ = true;
    const std::size_t full = full_slots(count_);
    if (is_short) {
      short_ = ShortTable(full, count_, tuning_);
    } else {
      table_ = rt::ZeroedBlock(full * sizeof(Slot));
      slots_ = static_cast<Slot *>(table_.get());
      mask_ = full - 1;
    }
  }
  Entered entered = Entered::too_far;
  if (is_short) {
    bool grown = true;
    if (2 * (short_.entries() + 1) > short_.size()) {
      ShortTable bigger(2 * short_.size(), count_, tuning_);
      grown = short_.move_to(bigger, *this);
      if (grown) short_ = std::move(bigger);
    }
    if (grown) entered = short_.insert(key, number, names_);
  } else {
    entered = insert_long(key, number);
  }
  if (entered != Entered::too_far) return entered == Entered::added;
  go_ordered();
  return insert_ordered(number, key.name.size());
}

NodeIndex::Entered NodeIndex::insert_long(const Key &key, std::uint32_t number) {
  if (2 * (long_entries_ + 1) > mask_ + 1 && !grow_long()) return Entered::too_far;
  std::size_t step = 0;
  for (std::size_t i = key.hash & mask_;; i = (i + 1) & mask_, ++step) {
    if (step > tuning_.longest_probe) return Entered::too_far;
    Slot &slot = slots_[i];
    if (slot.number == 0) {
      const std::uint64_t low = key.name.size() <= inline_name ? key.low : key.low | keep_long_name(key.name) << 8;
      slot = {low, key.high, number};
      ++long_entries_;
      long_probe_ = std::max(long_probe_, step);
      return Entered::added;
    }
    if (matches(slot, key)) return Entered::present;
  }
}

bool NodeIndex::grow_long() {
  const std::size_t slots = 2 * (mask_ + 1);
  rt::ZeroedBlock block(slots * sizeof(Slot));
  auto *bigger = static_cast<Slot *>(block.get());
  std::size_t longest = long_probe_;
  for (std::size_t i = 0; i <= mask_; ++i) {
    const Slot &slot = slots_[i];
    if (slot.number == 0) continue;
    std::size_t j = slot_hash(slot) & (slots - 1);
    std::size_t step = 0;
    while (bigger[j].number != 0) {
      if (++step > tuning_.longest_probe) return false;
      j = (j + 1) & (slots - 1);
    }
    bigger[j] = slot;
    longest = std::max(longest, step);
  }
  table_ = std::move(block);
  slots_ = bigger;
  mask_ = slots - 1;
  long_probe_ = longest;
  return true;
}

void NodeIndex::go_ordered() {
  const auto enter = [this](std::uint32_t number) { tree_.emplace(names_[number - 1], number); };
  short_.each_number(enter);
  for (std::size_t i = 0; i <= mask_; ++i) {
    if (slots_[i].number != 0) enter(slots_[i].number);
  }
  table_probe_ = longest_probe();
  // Empty tables of the smallest sizes: a prefetch still has a slot to
  // fetch, and every search in them ends at once.
  short_ = ShortTable(short_words_at_least(count_), count_, tuning_);
  table_ = rt::ZeroedBlock(first_long_slots * sizeof(Slot));
  slots_ = static_cast<Slot *>(table_.get());
  mask_ = first_long_slots - 1;
  long_entries_ = 0;
  long_probe_ = 0;
  long_names_ = {};
  ordered_ = true;
}

bool NodeIndex::insert_ordered(std::uint32_t number, std::size_t size) {
  return tree_.try_emplace(std::string_view(names_[number - 1], size), number).second;
}

std::uint32_t NodeIndex::find_ordered(const Key &key) const {
  const auto found = tree_.find(key.name);
  return found == tree_.end() ? 0 : found->second;
}

}  // namespace graphfile
