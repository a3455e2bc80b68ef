#include "pict_packbits_pack.h"

namespace {

constexpr int32_t kMaxLiteral = 127;  // bytes of one literal group
constexpr int32_t kMaxRunExtra = 127;  // copies after the first in one repeat group

}  // namespace

int32_t PictPackRow(const uint8_t* source, int32_t length, uint8_t* destination, bool wordCount) {
  const bool word = wordCount || length > kPictByteCountMax;
  uint8_t* const start = destination + (word ? 2 : 1);
  uint8_t* out = start;
  // Literals are written in place behind a reserved header byte, which is
  // filled in when the group closes; pending counts the bytes after it.
  uint8_t* literalHeader = nullptr;
  int32_t pending = 0;
  int32_t i = 0;
  while (i < length) {
    const uint8_t b = source[i];
    int32_t limit = length - 1 - i;
    if (limit > kMaxRunExtra) limit = kMaxRunExtra;
    int32_t k = 0;
    while (k < limit && source[i + k + 1] == b) ++k;
    if (k >= 2) {
      if (pending > 0) {
        *literalHeader = static_cast<uint8_t>(pending - 1);
        pending = 0;
      }
      out[0] = static_cast<uint8_t>(256 - k);
      out[1] = b;
      out += 2;
      i += k + 1;
      continue;
    }
    if (pending == kMaxLiteral) {
      *literalHeader = static_cast<uint8_t>(pending - 1);
      pending = 0;
    }
    if (pending == 0) literalHeader = out++;
    *out++ = b;
    ++pending;
    ++i;
  }
  if (pending > 0) *literalHeader = static_cast<uint8_t>(pending - 1);
  const int32_t packed = static_cast<int32_t>(out - start);
  if (word) {
    destination[0] = static_cast<uint8_t>(packed >> 8);
    destination[1] = static_cast<uint8_t>(packed);
    return packed + 2;
  }
  destination[0] = static_cast<uint8_t>(packed);
  return packed + 1;
}
