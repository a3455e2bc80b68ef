#include "pict_unpack.h"

#include <algorithm>
#include <cstring>

namespace {

// Byte items: runs are one memset and literals one memcpy, with a fixed
// 16-byte copy for the short groups that dominate real rows when both sides
// have room for it (the tail it writes past the group is overwritten next).
size_t Unpack8(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen, size_t* used) {
  size_t i = 0, o = 0;
  while (o < outLen && i < inLen) {
    const uint8_t f = in[i++];
    if (f >= 0x80) {
      if (i == inLen) break;  // the run's item is missing
      const size_t n = std::min<size_t>(257u - f, outLen - o);
      const uint8_t v = in[i++];
      if (outLen - o >= 16 && n <= 16) {
        std::memset(out + o, v, 16);
      } else {
        std::memset(out + o, v, n);
      }
      o += n;
    } else {
      size_t n = size_t{f} + 1;
      n = std::min(n, inLen - i);  // input ends inside the literal
      n = std::min(n, outLen - o);
      if (n <= 16 && inLen - i >= 16 && outLen - o >= 16) {
        std::memcpy(out + o, in + i, 16);
      } else {
        std::memcpy(out + o, in + i, n);
      }
      i += n;
      o += n;
      if (n < size_t{f} + 1) break;  // cut by either side: the row is done
    }
  }
  if (used != nullptr) *used = i;
  return o;
}

// Two-byte items (16-bit pixels): a run repeats a word, never past the row's
// last whole word; a literal copies whole words.
size_t Unpack16(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen, size_t* used) {
  size_t i = 0, o = 0;
  const size_t outWords = outLen / 2;
  size_t ow = 0;
  while (ow < outWords && i < inLen) {
    const uint8_t f = in[i++];
    if (f >= 0x80) {
      if (inLen - i < 2) break;
      const size_t n = std::min<size_t>(257u - f, outWords - ow);
      const uint8_t a = in[i], b = in[i + 1];
      i += 2;
      uint8_t* p = out + 2 * ow;
      if (a == b) {
        std::memset(p, a, 2 * n);
      } else {
        for (size_t k = 0; k < n; ++k) {
          p[2 * k] = a;
          p[2 * k + 1] = b;
        }
      }
      ow += n;
    } else {
      const size_t want = size_t{f} + 1;
      size_t n = std::min(want, (inLen - i) / 2);
      n = std::min(n, outWords - ow);
      std::memcpy(out + 2 * ow, in + i, 2 * n);
      i += 2 * n;
      ow += n;
      if (n < want) break;
    }
  }
  o = 2 * ow;
  if (used != nullptr) *used = i;
  return o;
}

}  // namespace

size_t PictUnpackRow(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen, int itemBytes,
                     size_t* used) {
  return itemBytes == 2 ? Unpack16(in, inLen, out, outLen, used)
                        : Unpack8(in, inLen, out, outLen, used);
}
