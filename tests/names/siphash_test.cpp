// The node index's SipHash against libsodium's SipHash-2-4, the reference
// form: every length from 0 to 80 bytes (each way the last word is filled)
// and longer ones, under keys drawn at random and under the key of the
// reference code's test vectors (bytes 0 to 15).  The index uses the same
// rounds with fewer of them (1-3).
#include <gtest/gtest.h>
#include <sodium/crypto_shorthash_siphash24.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "read/siphash.h"

namespace {

std::uint64_t reference(const std::string &text, const unsigned char (&key)[16]) {
  unsigned char out[crypto_shorthash_siphash24_BYTES];
  crypto_shorthash_siphash24(out, reinterpret_cast<const unsigned char *>(text.data()), text.size(), key);
  return graphfile::little_endian_word(out);
}

TEST(SipHash, TwoFourIsTheReferenceHash) {
  std::mt19937_64 random(2024);
  for (int round = 0; round < 20; ++round) {
    unsigned char key[16];
    for (int i = 0; i < 16; ++i) key[i] = static_cast<unsigned char>(round == 0 ? i : random());
    for (std::size_t size = 0; size <= 300; size += size < 80 ? 1 : 37) {
      std::string text(size, '\0');
      for (char &c : text) c = static_cast<char>(round == 0 ? &c - text.data() : random());
      ASSERT_EQ((graphfile::siphash<2, 4>(text, key)), reference(text, key)) << "key " << round << ", size " << size;
    }
  }
}

// The reference code's first test vectors (key 00 01 .. 0f, messages 00 01
// .. of lengths 0, 1 and 7), as words.
TEST(SipHash, TwoFourGivesThePublishedVectors) {
  unsigned char key[16];
  for (int i = 0; i < 16; ++i) key[i] = static_cast<unsigned char>(i);
  EXPECT_EQ((graphfile::siphash<2, 4>("", key)), 0x726FDB47DD0E0E31ULL);
  EXPECT_EQ((graphfile::siphash<2, 4>(std::string("\x00", 1), key)), 0x74F839C593DC67FDULL);
  EXPECT_EQ((graphfile::siphash<2, 4>(std::string("\x00\x01\x02\x03\x04\x05\x06", 7), key)), 0xAB0200F58B01D137ULL);
}

}  // namespace
