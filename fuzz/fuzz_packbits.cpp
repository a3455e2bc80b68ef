// PackBits packing on any row: the packed form keeps its bounds (at most
// 2 * L + 2 bytes, a count that matches, groups of the legal kinds, no pair
// of equal bytes as a run) and unpacks to the row again.
#include <cstring>
#include <vector>

#include "fuzz_common.h"
#include "pict_packbits_pack.h"

namespace {

using pict_fuzz::Fail;

// A strict unpacking of the groups: every group must lie inside the packed
// bytes and the row must come out exactly L bytes long.
void CheckGroups(const uint8_t* p, size_t n, const uint8_t* row, size_t length) {
  size_t i = 0, o = 0;
  while (i < n) {
    const uint8_t h = p[i++];
    if (h <= 126) {
      const size_t m = size_t{h} + 1;
      if (m > n - i || m > length - o) Fail("literal group runs past the data", static_cast<long>(i));
      if (std::memcmp(p + i, row + o, m) != 0) Fail("literal bytes differ", static_cast<long>(o));
      i += m;
      o += m;
    } else if (h >= 0x81 && h <= 0xFE) {
      const size_t m = 257 - size_t{h};
      if (i >= n || m > length - o) Fail("repeat group runs past the data", static_cast<long>(i));
      for (size_t k = 0; k < m; ++k)
        if (row[o + k] != p[i]) Fail("repeat group differs", static_cast<long>(o + k));
      ++i;
      o += m;
    } else {
      Fail("group header 0x7F or 0x80", h);
    }
  }
  if (o != length) Fail("packed row unpacks to another length", static_cast<long>(o), static_cast<long>(length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const bool wordCount = (data[0] & 1) != 0;
  const size_t length = size - 1;
  // Exact-size copies: ASan sees any byte read or written past them.
  const std::vector<uint8_t> row(data + 1, data + size);
  std::vector<uint8_t> packed(2 * length + 2);  // the most the packer may write
  const int32_t n = PictPackRow(row.data(), static_cast<int32_t>(length), packed.data(), wordCount);
  if (n < 1 || static_cast<size_t>(n) > 2 * length + 2) Fail("packed size", n, static_cast<long>(length));
  const bool word = wordCount || length > 250;
  const size_t head = word ? 2 : 1;
  const size_t count = word ? size_t{packed[0]} << 8 | packed[1] : packed[0];
  if (count != static_cast<size_t>(n) - head) Fail("byte count", static_cast<long>(count), n);
  CheckGroups(packed.data() + head, count, row.data(), length);
  return 0;
}
