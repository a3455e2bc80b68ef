#include "pict_split_planes.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>
#define PICT_SPLIT_SSSE3 1
#endif

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

// Bytes at p, p + 3, ..., p + 21 as one word, the first in the lowest byte.
uint64_t Gather8(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[3 * i];
  return v;
}

// From pixel x on, without wide registers.
void SplitPlain(const uint8_t* bgr, int32_t x, int32_t width, uint8_t* red, uint8_t* green, uint8_t* blue) {
  bgr += 3 * x;
  if (kLittleEndian) {
    // Eight pixels at a time: three word stores instead of 24 byte stores.
    for (; x + 8 <= width; x += 8, bgr += 24) {
      const uint64_t b = Gather8(bgr), g = Gather8(bgr + 1), r = Gather8(bgr + 2);
      std::memcpy(blue + x, &b, 8);
      std::memcpy(green + x, &g, 8);
      std::memcpy(red + x, &r, 8);
    }
  }
  for (; x < width; ++x, bgr += 3) {
    blue[x] = bgr[0];
    green[x] = bgr[1];
    red[x] = bgr[2];
  }
}

#if defined(__SSE2__)
// Three registers holding 48 bytes in order, each step taking the next
// from interleaved halves: (low of a, high of b), (high of a, low of c),
// (low of b, high of c). Four steps turn 16 three-byte pixels into three
// registers of 16 first, 16 middle and 16 last bytes.
void InterleaveStep(__m128i& a, __m128i& b, __m128i& c) {
  const __m128i x = _mm_unpacklo_epi8(a, _mm_unpackhi_epi64(b, b));
  const __m128i y = _mm_unpacklo_epi8(_mm_unpackhi_epi64(a, a), c);
  const __m128i z = _mm_unpacklo_epi8(b, _mm_unpackhi_epi64(c, c));
  a = x;
  b = y;
  c = z;
}

int32_t SplitSse2(const uint8_t* bgr, int32_t width, uint8_t* red, uint8_t* green, uint8_t* blue) {
  int32_t x = 0;
  for (; x + 16 <= width; x += 16, bgr += 48) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 16));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 32));
    for (int step = 0; step < 4; ++step) InterleaveStep(a, b, c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(blue + x), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(green + x), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(red + x), c);
  }
  return x;
}
#endif

#if defined(PICT_SPLIT_SSSE3)
// Byte o of plane c is byte 3 * o + c of the 48, in register (3o + c) / 16:
// one shuffle of each register places its share, 0x80 clears the rest.
struct ShuffleMasks {
  alignas(16) uint8_t m[3][3][16] = {};  // plane, register, byte
  constexpr ShuffleMasks() {
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r)
        for (int o = 0; o < 16; ++o) m[c][r][o] = (3 * o + c) / 16 == r ? static_cast<uint8_t>((3 * o + c) % 16) : 0x80;
  }
};
constexpr ShuffleMasks kShuffle{};

__attribute__((target("ssse3"))) int32_t SplitSsse3(const uint8_t* bgr, int32_t width, uint8_t* red,
                                                    uint8_t* green, uint8_t* blue) {
  __m128i m[3][3];
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m[c][r] = _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffle.m[c][r]));
  uint8_t* const planes[3] = {blue, green, red};
  int32_t x = 0;
  for (; x + 16 <= width; x += 16, bgr += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 16));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 32));
    for (int c = 0; c < 3; ++c) {
      const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m[c][0]), _mm_shuffle_epi8(b, m[c][1])),
                                     _mm_shuffle_epi8(d, m[c][2]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[c] + x), v);
    }
  }
  return x;
}
#endif

}  // namespace

bool PictSplitPathAvailable(PictSplitPath path) {
  switch (path) {
    case PictSplitPath::kBest:
    case PictSplitPath::kPlain:
      return true;
    case PictSplitPath::kSse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case PictSplitPath::kSsse3:
#if defined(PICT_SPLIT_SSSE3)
      return __builtin_cpu_supports("ssse3");
#else
      return false;
#endif
  }
  return false;
}

void PictSplitPlanes(const uint8_t* bgr, int32_t width, uint8_t* planes, PictSplitPath path) {
  uint8_t* const red = planes;
  uint8_t* const green = planes + width;
  uint8_t* const blue = planes + 2 * width;
  if (path == PictSplitPath::kBest) {
    path = PictSplitPathAvailable(PictSplitPath::kSsse3) ? PictSplitPath::kSsse3
           : PictSplitPathAvailable(PictSplitPath::kSse2) ? PictSplitPath::kSse2
                                                           : PictSplitPath::kPlain;
  }
  int32_t x = 0;
#if defined(PICT_SPLIT_SSSE3)
  if (path == PictSplitPath::kSsse3) x = SplitSsse3(bgr, width, red, green, blue);
#endif
#if defined(__SSE2__)
  if (path == PictSplitPath::kSse2) x = SplitSse2(bgr, width, red, green, blue);
#endif
  SplitPlain(bgr, x, width, red, green, blue);
}
