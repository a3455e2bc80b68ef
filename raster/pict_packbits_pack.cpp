#include "pict_packbits_pack.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Packing takes literals up to the first place where three equal bytes
// begin, then a repeat group of that run (at most 128 bytes), and so on.
// This gives the same groups as measuring the run at every byte: a byte
// joins the literals exactly when fewer than three equal bytes start at it.

namespace {

constexpr int32_t kMaxLiteral = 127;  // bytes of one literal group
constexpr int32_t kMaxRun = 128;      // copies in one repeat group

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool TripleAt(const uint8_t* s, int32_t j) { return s[j] == s[j + 1] && s[j + 1] == s[j + 2]; }

// 0x80 in each byte of t that is zero, 0 in every other byte.
uint64_t ZeroBytes(uint64_t t) { return ~(((t & ~kHighs) + ~kHighs) | t | ~kHighs); }

#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kFastScan = true;
// Index, in memory order, of the first nonzero byte of a nonzero t.
int32_t FirstNonZeroByte(uint64_t t) { return __builtin_ctzll(t) >> 3; }
#else
constexpr bool kFastScan = false;
int32_t FirstNonZeroByte(uint64_t) { return 0; }
#endif

// The first j' >= j where three equal bytes begin, or length.
int32_t FindTriple(const uint8_t* s, int32_t j, int32_t length) {
#if defined(__SSE2__)
  // Sixteen positions at a time: bit i of the mask is set where bytes
  // j + i, j + i + 1 and j + i + 2 are equal.
  for (; j + 18 <= length; j += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j + 1));
    const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j + 2));
    const int mask = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, y), _mm_cmpeq_epi8(y, z)));
    if (mask != 0) return j + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  // Eight positions at a time: a byte of t is zero where bytes j', j'+1 and
  // j'+2 are equal.
  for (; j + 10 <= length; j += 8) {
    const uint64_t x = Load8(s + j), y = Load8(s + j + 1), z = Load8(s + j + 2);
    const uint64_t zeros = ZeroBytes((x ^ y) | (y ^ z));
    if (zeros != 0) {
      if (kFastScan) return j + FirstNonZeroByte(zeros);
      break;
    }
  }
  for (; j + 2 < length; ++j) {
    if (TripleAt(s, j)) return j;
  }
  return length;
}

// Length of the run of b that starts at j (three bytes are known equal),
// at most limit.
int32_t RunLength(const uint8_t* s, int32_t j, int32_t limit, uint8_t b) {
  int32_t k = 3;
  if (kFastScan) {
    const uint64_t pattern = kOnes * b;
    for (; k + 8 <= limit; k += 8) {
      const uint64_t t = Load8(s + j + k) ^ pattern;
      if (t != 0) return k + FirstNonZeroByte(t);
    }
  }
  while (k < limit && s[j + k] == b) ++k;
  return k;
}

void Store8(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

uint8_t* PutLiterals(const uint8_t* p, int32_t n, uint8_t* out) {
  // Full groups first: a copy of known size is a few wide moves, where a
  // copy of any size is a library call or a slow string move.
  for (; n > kMaxLiteral; n -= kMaxLiteral, p += kMaxLiteral) {
    *out++ = static_cast<uint8_t>(kMaxLiteral - 1);
    std::memcpy(out, p, kMaxLiteral);
    out += kMaxLiteral;
  }
  if (n > 0) {
    *out++ = static_cast<uint8_t>(n - 1);
    std::memcpy(out, p, static_cast<size_t>(n));
    out += n;
  }
  return out;
}

// Short literal stretches, the common case in busy rows: one group copied
// 16 bytes wide. The caller guarantees 16 readable bytes at p and 17
// writable at out. n may be 0: then nothing counts as written, which
// spares a hard-to-predict branch.
uint8_t* PutShortLiterals(const uint8_t* p, int32_t n, uint8_t* out) {
  out[0] = static_cast<uint8_t>(n - 1);
  Store8(out + 1, Load8(p));
  Store8(out + 9, Load8(p + 8));
  return out + n + (n != 0);
}

}  // namespace

int32_t PictPackRow(const uint8_t* source, int32_t length, uint8_t* destination, bool wordCount) {
  const bool word = wordCount || length > kPictByteCountMax;
  uint8_t* const start = destination + (word ? 2 : 1);
  uint8_t* out = start;
  int32_t literals = 0;  // first byte not yet written
  int32_t j = 0;
  while (j < length) {
    j = FindTriple(source, j, length);
    const int32_t n = j - literals;
    // The wide copy stays inside the row and inside the 4 * length the
    // destination holds (the packed bytes so far are at most 2 * j + 2).
    if (n <= 16 && literals + 16 <= length && out + 17 <= destination + 4 * length) {
      out = PutShortLiterals(source + literals, n, out);
    } else {
      out = PutLiterals(source + literals, n, out);
    }
    if (j >= length) break;
    const uint8_t b = source[j];
    const int32_t limit = length - j < kMaxRun ? length - j : kMaxRun;
    const int32_t k = RunLength(source, j, limit, b);
    out[0] = static_cast<uint8_t>(257 - k);  // -(k - 1) as a signed byte
    out[1] = b;
    out += 2;
    j += k;
    literals = j;
  }
  const int32_t packed = static_cast<int32_t>(out - start);
  if (word) {
    destination[0] = static_cast<uint8_t>(packed >> 8);
    destination[1] = static_cast<uint8_t>(packed);
    return packed + 2;
  }
  destination[0] = static_cast<uint8_t>(packed);
  return packed + 1;
}
