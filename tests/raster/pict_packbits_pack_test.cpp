// The PackBits row packer: exact group choice, count width, bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "pict_builder.h"
#include "pict_packbits_pack.h"

namespace {

using pict_test::Bytes;

Bytes Repeat(size_t n, uint8_t b) { return Bytes(n, b); }

// n bytes with no two neighbours equal.
Bytes Distinct(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Pack(const Bytes& in, bool wordCount = false) {
  Bytes out(4 * in.size() + 4, 0xCC);
  const int32_t n = PictPackRow(in.data(), static_cast<int32_t>(in.size()), out.data(), wordCount);
  out.resize(static_cast<size_t>(n));
  return out;
}

// Unpacks groups, refusing anything malformed; the packer's output must
// come back exactly.
bool Unpack(const uint8_t* p, size_t n, Bytes* out) {
  out->clear();
  size_t i = 0;
  while (i < n) {
    const uint8_t h = p[i++];
    if (h < 0x80) {
      const size_t m = h + 1u;
      if (m > n - i) return false;
      out->insert(out->end(), p + i, p + i + m);
      i += m;
    } else if (h > 0x80) {
      if (i >= n) return false;
      out->insert(out->end(), 257u - h, p[i++]);
    } else {
      return false;  // 0x80 is never written
    }
  }
  return true;
}

struct PackCase {
  const char* name;
  Bytes in;
  bool wordCount;
  Bytes want;  // count then groups
};

const PackCase kCases[] = {
    {"run of 3 then a byte", {0x41, 0x41, 0x41, 0x42}, false, {0x04, 0xFE, 0x41, 0x00, 0x42}},
    {"a pair stays literal", {0x41, 0x41, 0x42, 0x42, 0x42}, false, {0x05, 0x01, 0x41, 0x41, 0xFE, 0x42}},
    {"pair at the end stays literal", {0x41, 0x42, 0x42}, false, {0x04, 0x02, 0x41, 0x42, 0x42}},
    {"run of 3 after literals closes them", {1, 2, 5, 5, 5}, false, {0x05, 0x01, 1, 2, 0xFE, 5}},
    {"one byte", {0x9C}, false, {0x02, 0x00, 0x9C}},
    {"two equal bytes", {7, 7}, false, {0x03, 0x01, 7, 7}},
    {"128 equal bytes: one group", Repeat(128, 0x33), false, {0x02, 0x81, 0x33}},
    {"129 equal: the last byte alone", Repeat(129, 0x33), false, {0x04, 0x81, 0x33, 0x00, 0x33}},
    {"130 equal: the last two literal", Repeat(130, 0x33), false, {0x05, 0x81, 0x33, 0x01, 0x33, 0x33}},
    {"131 equal: a run of 3 again", Repeat(131, 0x33), false, {0x04, 0x81, 0x33, 0xFE, 0x33}},
    {"127 distinct: one literal group", Distinct(127), false,
     Cat({{0x80, 0x7E}, Distinct(127)})},
    {"128 distinct: literals close at 127", Distinct(128), false,
     Cat({{0x82, 0x7E}, Distinct(127), {0x00, Distinct(128)[127]}})},
    {"word count forced for a short row", {0x41, 0x41, 0x41, 0x42}, true,
     {0x00, 0x04, 0xFE, 0x41, 0x00, 0x42}},
    {"250 bytes keep a byte count", Repeat(250, 0), false, {0x04, 0x81, 0x00, 0x87, 0x00}},
    {"251 bytes take a word count", Repeat(251, 0), false, {0x00, 0x04, 0x81, 0x00, 0x86, 0x00}},
    {"empty row", {}, false, {0x00}},
};

TEST(PackRow, Cases) {
  for (const PackCase& c : kCases) {
    EXPECT_EQ(Pack(c.in, c.wordCount), c.want) << c.name;
  }
}

// Random rows of every length class: the count is the packed length, the
// groups unpack to the row, and the size bound holds.
TEST(PackRow, RandomRowsUnpackToThemselves) {
  std::mt19937 rng(7);
  const int32_t lengths[] = {1, 2, 3, 7, 8, 127, 128, 129, 249, 250, 251, 252, 1000, 12285, 16383};
  for (int32_t len : lengths) {
    for (int runs : {0, 2, 5, 200}) {
      Bytes in(static_cast<size_t>(len));
      uint8_t last = 0;
      for (auto& b : in) b = (runs > 0 && rng() % runs != 0) ? last : (last = static_cast<uint8_t>(rng()));
      const std::string name = "length " + std::to_string(len) + " runs " + std::to_string(runs);
      for (bool wordCount : {false, true}) {
        const Bytes out = Pack(in, wordCount);
        const bool word = wordCount || len > 250;
        ASSERT_LE(out.size(), 2 * in.size() + 2) << name;
        ASSERT_GE(out.size(), word ? 2u : 1u) << name;
        const size_t count = word ? (size_t{out[0]} << 8 | out[1]) : out[0];
        const size_t head = word ? 2 : 1;
        ASSERT_EQ(count, out.size() - head) << name;
        Bytes back;
        ASSERT_TRUE(Unpack(out.data() + head, count, &back)) << name;
        EXPECT_EQ(back, in) << name;
      }
    }
  }
}

// The packer scans several bytes at a time; it must choose exactly the
// groups of the plain rule: measure the run at each byte, three or more
// equal bytes (at most 128) make a repeat group, anything else joins the
// literals (at most 127 to a group).
Bytes PlainPack(const Bytes& in) {
  Bytes groups, pending;
  auto flush = [&] {
    if (pending.empty()) return;
    groups.push_back(static_cast<uint8_t>(pending.size() - 1));
    groups.insert(groups.end(), pending.begin(), pending.end());
    pending.clear();
  };
  size_t i = 0;
  while (i < in.size()) {
    size_t k = 0;
    while (i + k + 1 < in.size() && k < 127 && in[i + k + 1] == in[i + k]) ++k;
    if (k >= 2) {
      flush();
      groups.push_back(static_cast<uint8_t>(256 - k));
      groups.push_back(in[i]);
      i += k + 1;
    } else {
      if (pending.size() == 127) flush();
      pending.push_back(in[i++]);
    }
  }
  flush();
  Bytes out;
  if (in.size() > 250) out.push_back(static_cast<uint8_t>(groups.size() >> 8));
  out.push_back(static_cast<uint8_t>(groups.size()));
  out.insert(out.end(), groups.begin(), groups.end());
  return out;
}

TEST(PackRow, SameGroupsAsThePlainRule) {
  std::mt19937 rng(11);
  for (int n = 0; n < 3000; ++n) {
    const size_t len = n < 300 ? static_cast<size_t>(n + 1) : 1 + rng() % 2000;
    const int alphabet = 1 + static_cast<int>(rng() % 4);  // few values: many runs of every length
    const int stay = static_cast<int>(rng() % 5);
    Bytes in(len);
    uint8_t last = 0;
    for (auto& b : in) b = (stay > 0 && rng() % (stay + 1) != 0) ? last : (last = static_cast<uint8_t>(rng() % alphabet));
    ASSERT_EQ(Pack(in), PlainPack(in)) << "row " << n << ", length " << len;
  }
}

// Long runs and long literal stretches, starting anywhere: the packer
// looks at 64 bytes at a time, so runs and literals that cross those
// stretches, or pass 128 and 127 bytes, must still give the plain groups.
TEST(PackRow, LongRunsAndLiteralsGiveThePlainGroups) {
  std::mt19937 rng(23);
  for (int n = 0; n < 400; ++n) {
    Bytes in;
    const size_t len = 1 + rng() % 3000;
    uint8_t v = 0;
    while (in.size() < len) {
      const size_t piece = 1 + rng() % (rng() % 2 != 0 ? 300 : 20);
      if (rng() % 2 != 0) {  // a run
        in.insert(in.end(), piece, ++v);
      } else {  // literals: no three equal in a row
        for (size_t i = 0; i < piece; ++i) in.push_back(static_cast<uint8_t>(v += 1 + rng() % 3 * (i % 2)));
      }
    }
    in.resize(len);
    ASSERT_EQ(Pack(in), PlainPack(in)) << "row " << n << ", length " << len;
  }
}

// Alternating pairs cost the most per byte; short literal stretches use
// the wide copy. Neither may touch the destination past 4 * length.
TEST(PackRow, StaysWithinBounds) {
  std::mt19937 rng(3);
  for (int32_t len : {1, 2, 3, 4, 5, 15, 16, 17, 40, 250, 251, 4096}) {
    for (int content = 0; content < 3; ++content) {
      Bytes in(static_cast<size_t>(len));
      for (int32_t i = 0; i < len; ++i) {
        const int32_t v = content == 0 ? (i / 2) & 1 : content == 1 ? (i % 7 < 3 ? 9 : i) : static_cast<int32_t>(rng() % 3);
        in[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
      }
      Bytes out(4 * in.size() + 64, 0xCC);
      const int32_t n = PictPackRow(in.data(), len, out.data());
      EXPECT_LE(n, 2 * len + 2) << len;
      for (size_t i = 4 * in.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0xCC) << "wrote past 4 * " << len;
    }
  }
}

// Packing into a destination of exactly the worst-case size: the same
// bytes as with the 4 * length scratch, within the bound, and nothing
// written past it, for the rows that cost the most and for the wide copies.
TEST(PackRow, IntoTheWorstCaseSizeWritesNothingPast) {
  std::mt19937 rng(5);
  std::vector<int32_t> lengths;
  for (int32_t len = 1; len <= 40; ++len) lengths.push_back(len);
  for (int32_t len : {126, 127, 128, 253, 254, 255, 381, 4096, 12285}) lengths.push_back(len);
  for (int32_t len : lengths) {
    for (int content = 0; content < 4; ++content) {
      Bytes in(static_cast<size_t>(len));
      for (int32_t i = 0; i < len; ++i) {
        const uint32_t v = content == 0 ? static_cast<uint32_t>(i)                 // all literals
                           : content == 1 ? (i % 4 == 0 ? 0u : 9u + i)             // a literal then a run of three
                           : content == 2 ? rng() % 2                               // short runs and pairs
                                          : rng();
        in[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
      }
      const int32_t room = PictPackedRowMax(len);
      for (bool wordCount : {false, true}) {
        Bytes out(static_cast<size_t>(room) + 32, 0xCC);
        const int32_t n = PictPackRowInto(in.data(), len, out.data(), room, wordCount);
        ASSERT_LE(n, room) << len;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + n), Pack(in, wordCount)) << len << " content " << content;
        for (size_t i = static_cast<size_t>(room); i < out.size(); ++i) ASSERT_EQ(out[i], 0xCC) << "wrote past " << room;
      }
    }
  }
}

}  // namespace
