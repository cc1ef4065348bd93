#include "read/node_index.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace graphfile {

namespace {

// At most half full, so a search ends after a slot or two.
std::size_t slots_for(std::size_t count) {
  return std::bit_ceil(count < 8 ? std::size_t{16} : 2 * count);
}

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

}  // namespace

NodeIndex::ShortTable::ShortTable(std::size_t words, std::size_t count, std::uint64_t longest_step)
    : block_(words * sizeof(std::uint64_t)),
      words_(static_cast<std::uint64_t *>(block_.get())),  // zero bytes: every word empty
      mask_(words - 1) {
  const auto k = static_cast<unsigned>(std::countr_zero(words));
  const unsigned n = number_bits(count);
  rest_bits_ = 56 - k;
  number_shift_ = 64 - n;
  const unsigned step_bits = number_shift_ - rest_bits_;  // at least 2: see short_words_at_least
  rest_mask_ = (std::uint64_t{1} << rest_bits_) - 1;
  key_mask_ = (std::uint64_t{1} << number_shift_) - 1;
  top_step_ = std::min((std::uint64_t{1} << step_bits) - 1, longest_step);
}

bool NodeIndex::ShortTable::insert(const Key &key, std::uint32_t number, const char *const *names) {
  std::size_t i = key.hash >> rest_bits_;
  for (std::uint64_t step = 0;; ++step, i = (i + 1) & mask_) {
    std::uint64_t &w = words_[i];
    const std::uint64_t kept = step < top_step_ ? step : top_step_;
    if (w == 0) {
      w = word(key.hash, kept, number);
      ++entries_;
      return true;
    }
    if ((w & key_mask_) == word(key.hash, kept, 0) &&
        (kept < top_step_ || same_name(names[(w >> number_shift_) - 1], key))) {
      return false;
    }
  }
}

void NodeIndex::ShortTable::place(std::uint64_t hash, std::uint32_t number) {
  std::size_t i = hash >> rest_bits_;
  std::uint64_t step = 0;
  while (words_[i] != 0) {
    ++step;
    i = (i + 1) & mask_;
  }
  words_[i] = word(hash, step < top_step_ ? step : top_step_, number);
  ++entries_;
}

void NodeIndex::ShortTable::move_to(ShortTable &bigger, const char *const *names) const {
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
      hash = NodeIndex::key(names[number - 1]).hash;
    }
    bigger.place(hash, number);
  }
}

NodeIndex::NodeIndex(std::size_t count, const char *const *names, std::uint64_t longest_step)
    : count_(count),
      longest_step_(longest_step),
      names_(names),
      short_(short_words_at_least(count), count, longest_step),
      table_(first_long_slots * sizeof(Slot)),
      slots_(static_cast<Slot *>(table_.get())),  // zero bytes: every slot empty
      mask_(first_long_slots - 1) {}

NodeIndex::Key NodeIndex::key(std::string_view name) {
  Key key{name, 0, 0, 0};
  // Packed in registers, byte by byte: a copy through memory here would
  // stall the wide loads that compare it.
  const auto *bytes = reinterpret_cast<const unsigned char *>(name.data());
  const std::size_t size = name.size();
  if (size <= inline_name) {
    for (std::size_t i = 0; i < size && i < 8; ++i) key.low |= std::uint64_t{bytes[i]} << (8 * i);
    for (std::size_t i = 8; i < size; ++i) key.high |= std::uint32_t{bytes[i]} << (8 * (i - 8));
    key.hash = size <= short_name ? spread56(key.low) : short_hash(key.low, key.high);
  } else {
    key.hash = std::hash<std::string_view>{}(name);
    // A packed name's first byte is never 0 (names are not empty and hold
    // no NUL), so this form cannot meet one.
    key.low = (key.hash & 0xFFFFFFFFu) << 32;
    key.high = static_cast<std::uint32_t>(key.hash >> 32);
  }
  return key;
}

bool NodeIndex::all_distinct(int count, const char *const *names) {
  // At millions of names each insert would wait on memory: keys are made a
  // few names ahead and their slots fetched meanwhile.
  NodeIndex index(static_cast<std::size_t>(count), names);
  constexpr int ahead = 16;
  Key keys[ahead];
  for (int i = 0; i < count && i < ahead; ++i) {
    keys[i] = key(names[i]);
    index.prefetch(keys[i]);
  }
  for (int i = 0; i < count; ++i) {
    const Key next = keys[i % ahead];
    if (i + ahead < count) {
      keys[i % ahead] = key(names[i + ahead]);
      index.prefetch(keys[i % ahead]);
    }
    if (!index.insert(next, static_cast<std::uint32_t>(i) + 1)) return false;
  }
  return true;
}

bool NodeIndex::matches_long(const Slot &slot, const Key &key) const {
  return same_name(names_[slot.number - 1], key);
}

bool NodeIndex::insert(const Key &key, std::uint32_t number) {
  const bool is_short = key.name.size() <= short_name;
  if (!sized_) {
    // Most files name their nodes alike: the first name's table gets room
    // for every node, so it never grows.
    sized_ = true;
    const std::size_t full = slots_for(count_);
    if (is_short) {
      short_ = ShortTable(full, count_, longest_step_);
    } else {
      table_ = rt::ZeroedBlock(full * sizeof(Slot));
      slots_ = static_cast<Slot *>(table_.get());
      mask_ = full - 1;
    }
  }
  if (is_short) {
    if (2 * (short_.entries() + 1) > short_.size()) {
      ShortTable bigger(2 * short_.size(), count_, longest_step_);
      short_.move_to(bigger, names_);
      short_ = std::move(bigger);
    }
    return short_.insert(key, number, names_);
  }
  return insert_long(key, number);
}

bool NodeIndex::insert_long(const Key &key, std::uint32_t number) {
  if (2 * (long_entries_ + 1) > mask_ + 1) grow_long();
  for (std::size_t i = key.hash & mask_;; i = (i + 1) & mask_) {
    Slot &slot = slots_[i];
    if (slot.number == 0) {
      slot = {key.low, key.high, number};
      ++long_entries_;
      return true;
    }
    if (matches(slot, key)) return false;
  }
}

void NodeIndex::grow_long() {
  const std::size_t slots = 2 * (mask_ + 1);
  rt::ZeroedBlock block(slots * sizeof(Slot));
  auto *bigger = static_cast<Slot *>(block.get());
  for (std::size_t i = 0; i <= mask_; ++i) {
    const Slot &slot = slots_[i];
    if (slot.number == 0) continue;
    std::size_t j = slot_hash(slot) & (slots - 1);
    while (bigger[j].number != 0) j = (j + 1) & (slots - 1);
    bigger[j] = slot;
  }
  table_ = std::move(block);
  slots_ = bigger;
  mask_ = slots - 1;
}

}  // namespace graphfile
