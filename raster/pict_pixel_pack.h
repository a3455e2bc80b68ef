// Four-byte pixels packed to three bytes with SSE2: shared by the decoder's
// row conversion and the tool's output rows.
#ifndef PICT_PIXEL_PACK_H
#define PICT_PIXEL_PACK_H

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

// Four pixels in the 32-bit lanes of v (the fourth byte of each 0) to twelve
// bytes at out: each 64-bit half drops its first pixel's fourth byte, then
// the halves are stored six bytes apart. Fourteen bytes are stored, the
// last two 0.
inline void PictStoreFourPixels(uint8_t* out, __m128i v) {
  const __m128i first = _mm_set_epi32(0, 0xFFFFFF, 0, 0xFFFFFF);
  const __m128i six = _mm_or_si128(_mm_and_si128(v, first), _mm_srli_epi64(_mm_andnot_si128(first, v), 8));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), six);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), _mm_unpackhi_epi64(six, six));
}
#endif

#endif
