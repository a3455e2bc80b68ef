#include "pict_unpack.h"

#include <algorithm>
#include <cstring>

namespace {

// Most groups in real rows are short. A group of at most kPiece bytes is
// moved as one fixed-size piece when both buffers have room for the whole
// piece: the bytes past the group are overwritten by the next group or lie
// past the row, and fixed-size moves avoid the start-up cost of variable
// ones.
constexpr size_t kPiece = 32;

inline void CopyGroup(uint8_t* out, size_t outRoom, const uint8_t* in, size_t inRoom, size_t n) {
  if (n <= kPiece && outRoom >= kPiece && inRoom >= kPiece) {
    std::memcpy(out, in, kPiece);
  } else {
    std::memcpy(out, in, n);
  }
}

inline void FillGroup(uint8_t* out, size_t outRoom, uint8_t v, size_t n) {
  if (n <= kPiece && outRoom >= kPiece) {
    std::memset(out, v, kPiece);
  } else {
    std::memset(out, v, n);
  }
}

// Repeats the word a, b n times.
inline void FillWords(uint8_t* out, size_t outRoom, uint8_t a, uint8_t b, size_t n) {
  if (a == b) return FillGroup(out, outRoom, a, 2 * n);
  uint8_t pattern[kPiece];
  for (size_t k = 0; k < kPiece; k += 2) {
    pattern[k] = a;
    pattern[k + 1] = b;
  }
  size_t bytes = 2 * n;
  if (bytes <= kPiece && outRoom >= kPiece) {
    std::memcpy(out, pattern, kPiece);
    return;
  }
  for (; bytes >= kPiece; bytes -= kPiece, out += kPiece) std::memcpy(out, pattern, kPiece);
  std::memcpy(out, pattern, bytes);
}

size_t Unpack8(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen, size_t* used) {
  size_t i = 0, o = 0;
  while (o < outLen && i < inLen) {
    const uint8_t f = in[i++];
    if (f >= 0x80) {
      if (i == inLen) break;  // the run's item is missing
      const size_t n = std::min<size_t>(257u - f, outLen - o);
      FillGroup(out + o, outLen - o, in[i++], n);
      o += n;
    } else {
      const size_t want = size_t{f} + 1;
      const size_t n = std::min({want, inLen - i, outLen - o});  // cut by either side
      CopyGroup(out + o, outLen - o, in + i, inLen - i, n);
      i += n;
      o += n;
      if (n < want) break;  // the row is full, or the input ended inside the literal
    }
  }
  if (used != nullptr) *used = i;
  return o;
}

// Two-byte items (16-bit pixels): a run repeats a word, never past the row's
// last whole word; a literal copies whole words.
size_t Unpack16(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen, size_t* used) {
  size_t i = 0, o = 0;
  const size_t end = outLen & ~size_t{1};
  while (o < end && i < inLen) {
    const uint8_t f = in[i++];
    if (f >= 0x80) {
      if (inLen - i < 2) break;
      const size_t n = std::min<size_t>(257u - f, (end - o) / 2);
      FillWords(out + o, outLen - o, in[i], in[i + 1], n);
      i += 2;
      o += 2 * n;
    } else {
      const size_t want = size_t{f} + 1;
      const size_t n = std::min({want, (inLen - i) / 2, (end - o) / 2});
      CopyGroup(out + o, outLen - o, in + i, inLen - i, 2 * n);
      i += 2 * n;
      o += 2 * n;
      if (n < want) break;
    }
  }
  if (used != nullptr) *used = i;
  return o;
}

}  // namespace

size_t PictUnpackRow(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen, int itemBytes,
                     size_t* used) {
  return itemBytes == 2 ? Unpack16(in, inLen, out, outLen, used)
                        : Unpack8(in, inLen, out, outLen, used);
}
