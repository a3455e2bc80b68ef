// PackBits on any bytes. The first byte picks the test:
//   even: the rest is a row; packing it keeps the bounds (at most 2 * L + 2
//         bytes, a count that matches, groups of the legal kinds) and
//         unpacking the packed groups gives the row back, consuming them all;
//   odd:  the rest is packed data; the decoder's unpacking (block copies)
//         must equal a plain item-by-item unpacking and stay in its buffers.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_common.h"
#include "pict_packbits_pack.h"
#include "pict_unpack.h"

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

// The unpacking rules, one item at a time: a literal of f + 1 items or a run
// of 257 - f copies, cut at the end of the row; a group whose input is
// missing ends the row.
size_t ReferenceUnpack(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen, size_t item,
                       size_t* used) {
  size_t i = 0, o = 0;
  const size_t room = outLen / item * item;  // whole items only
  while (o < room && i < inLen) {
    const uint8_t f = in[i++];
    if (f >= 0x80) {
      if (inLen - i < item) break;
      for (size_t k = 0; k < 257u - f && o < room; ++k, o += item) std::memcpy(out + o, in + i, item);
      i += item;
    } else {
      size_t k = 0;
      for (; k < size_t{f} + 1 && o < room && inLen - i >= item; ++k, o += item, i += item)
        std::memcpy(out + o, in + i, item);
      if (k < size_t{f} + 1) break;
    }
  }
  *used = i;
  return o;
}

void CheckUnpack(const uint8_t* data, size_t size) {
  pict_fuzz::ByteSource src(data, size);
  const size_t item = (src.U8() & 1) ? 2 : 1;
  const size_t outLen = src.U16() % 9000;
  const std::vector<uint8_t> in(src.rest(), src.rest() + src.left());
  std::vector<uint8_t> out(outLen), want(outLen);
  size_t used = 0, wantUsed = 0;
  const size_t n = PictUnpackRow(in.data(), in.size(), out.data(), outLen, static_cast<int>(item), &used);
  const size_t m = ReferenceUnpack(in.data(), in.size(), want.data(), outLen, item, &wantUsed);
  if (n != m || used != wantUsed) Fail("unpacking differs from the plain rules", static_cast<long>(n), static_cast<long>(m));
  if (!std::equal(out.begin(), out.begin() + static_cast<long>(n), want.begin())) Fail("unpacked bytes differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  if (data[0] & 1) {
    CheckUnpack(data + 1, size - 1);
    return 0;
  }
  const bool wordCount = (data[0] & 2) != 0;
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
  std::vector<uint8_t> back(length);
  size_t used = 0;
  const size_t got = PictUnpackRow(packed.data() + head, count, back.data(), length, 1, &used);
  if (got != length || back != row) Fail("unpack of pack is not the row", static_cast<long>(got));
  if (used != count) Fail("unpacking left packed bytes unused", static_cast<long>(used), static_cast<long>(count));
  return 0;
}
