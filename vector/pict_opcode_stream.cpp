// Opcode fetch of the vector reader: one table of data lengths in published
// opcode order, and a buffer that only grows when the file really holds the
// bytes a length promises.
#include "pict_opcode_stream.h"

#include <climits>
#include <cstddef>
#include <cstring>

#include "pict_bytes.h"
#include "pict_raster.h"
#include "pict_result.h"

namespace {

struct OpcodeRange {
  uint16_t lo, hi;
  OpcodeData kind;
  uint8_t n;
};

// Every one-byte opcode, in published order. Length words of the reserved
// and text-layout opcodes (0x24-0x27, 0x2C-0x2F, 0x92-0x97, 0x9C-0x9F,
// 0xA2-0xAF) count only the bytes after them; clip, polygon and region
// sizes count themselves. Bitmaps, pixel maps and pixel patterns are refused.
constexpr OpcodeRange kOpcodeRanges[] = {
    {0x00, 0x00, OpcodeData::kFixed, 0},       {0x01, 0x01, OpcodeData::kRegion, 0},
    {0x02, 0x02, OpcodeData::kFixed, 8},       {0x03, 0x03, OpcodeData::kFixed, 2},
    {0x04, 0x04, OpcodeData::kFixed, 1},       {0x05, 0x05, OpcodeData::kFixed, 2},
    {0x06, 0x07, OpcodeData::kFixed, 4},       {0x08, 0x08, OpcodeData::kFixed, 2},
    {0x09, 0x0A, OpcodeData::kFixed, 8},       {0x0B, 0x0C, OpcodeData::kFixed, 4},
    {0x0D, 0x0D, OpcodeData::kFixed, 2},       {0x0E, 0x0F, OpcodeData::kFixed, 4},
    {0x10, 0x10, OpcodeData::kFixed, 8},       {0x11, 0x11, OpcodeData::kFixed, 1},
    {0x12, 0x14, OpcodeData::kRefused, 0},     {0x15, 0x16, OpcodeData::kFixed, 2},
    {0x17, 0x19, OpcodeData::kFixed, 0},       {0x1A, 0x1B, OpcodeData::kFixed, 6},
    {0x1C, 0x1C, OpcodeData::kFixed, 0},       {0x1D, 0x1D, OpcodeData::kFixed, 6},
    {0x1E, 0x1E, OpcodeData::kFixed, 0},       {0x1F, 0x1F, OpcodeData::kFixed, 6},
    {0x20, 0x20, OpcodeData::kFixed, 8},       {0x21, 0x21, OpcodeData::kFixed, 4},
    {0x22, 0x22, OpcodeData::kFixed, 6},       {0x23, 0x23, OpcodeData::kFixed, 2},
    {0x24, 0x27, OpcodeData::kWordLength, 0},  {0x28, 0x28, OpcodeData::kCountByte, 5},
    {0x29, 0x2A, OpcodeData::kCountByte, 2},   {0x2B, 0x2B, OpcodeData::kCountByte, 3},
    {0x2C, 0x2F, OpcodeData::kWordLength, 0},  {0x30, 0x37, OpcodeData::kFixed, 8},
    {0x38, 0x3F, OpcodeData::kFixed, 0},       {0x40, 0x47, OpcodeData::kFixed, 8},
    {0x48, 0x4F, OpcodeData::kFixed, 0},       {0x50, 0x57, OpcodeData::kFixed, 8},
    {0x58, 0x5F, OpcodeData::kFixed, 0},       {0x60, 0x67, OpcodeData::kFixed, 12},
    {0x68, 0x6F, OpcodeData::kFixed, 4},       {0x70, 0x74, OpcodeData::kRegion, 0},
    {0x75, 0x77, OpcodeData::kRefused, 0},     {0x78, 0x7F, OpcodeData::kFixed, 0},
    {0x80, 0x84, OpcodeData::kRegion, 0},      {0x85, 0x87, OpcodeData::kRefused, 0},
    {0x88, 0x8F, OpcodeData::kFixed, 0},       {0x90, 0x91, OpcodeData::kRefused, 0},
    {0x92, 0x97, OpcodeData::kWordLength, 0},  {0x98, 0x9B, OpcodeData::kRefused, 0},
    {0x9C, 0x9F, OpcodeData::kWordLength, 0},  {0xA0, 0xA0, OpcodeData::kFixed, 2},
    {0xA1, 0xA1, OpcodeData::kLongComment, 0}, {0xA2, 0xAF, OpcodeData::kWordLength, 0},
    {0xB0, 0xCF, OpcodeData::kFixed, 0},       {0xD0, 0xFE, OpcodeData::kLongSkip, 0},
    {0xFF, 0xFF, OpcodeData::kFixed, 0},
};

constexpr bool RangesCoverEveryByte() {
  uint32_t next = 0;
  for (const OpcodeRange& e : kOpcodeRanges) {
    if (e.lo != next || e.hi < e.lo) return false;
    next = uint32_t{e.hi} + 1;
  }
  return next == 0x100;
}
static_assert(RangesCoverEveryByte(), "opcode table must cover 0x00-0xFF in order");

// Bytes read before the length of a prefixed opcode is known.
int32_t PrefixBytes(OpcodeDataRule rule) {
  switch (rule.kind) {
    case OpcodeData::kRegion:
    case OpcodeData::kWordLength: return 2;
    case OpcodeData::kCountByte: return rule.n;
    case OpcodeData::kLongComment:
    case OpcodeData::kLongSkip: return 4;
    default: return 0;
  }
}

// The data length a prefix announces; -1 when no data can have it (a
// self-counting size below its own two bytes).
int64_t LengthFromPrefix(OpcodeDataRule rule, const uint8_t* prefix) {
  switch (rule.kind) {
    case OpcodeData::kRegion: {
      const uint32_t size = PictBe16(prefix);
      return size < 2 ? -1 : int64_t{size};
    }
    case OpcodeData::kWordLength: return 2 + int64_t{PictBe16(prefix)};
    case OpcodeData::kCountByte: return int64_t{rule.n} + prefix[rule.n - 1];
    case OpcodeData::kLongComment: return 4 + int64_t{PictBe16(prefix + 2)};
    case OpcodeData::kLongSkip: return PictBe32(prefix);
    default: return rule.n;
  }
}

// True when the file holds at least `count` (>= 1) more bytes from its
// current position; the position is left where it was. A hostile length must
// not make the reader allocate what the file cannot fill.
bool FileHolds(int32_t handle, int64_t count) {
  const int32_t pos = krnSeek(handle, 0, kKrnSeekCur);
  if (pos < 0 || count > int64_t{INT32_MAX} - pos) return false;
  const int32_t last = static_cast<int32_t>(pos + count - 1);
  uint8_t probe = 0;
  const bool held = krnSeek(handle, last, kKrnSeekSet) == last && PictReadExact(handle, &probe, 1);
  return krnSeek(handle, pos, kKrnSeekSet) == pos && held;
}

// Makes room for `length` bytes; the old contents are not kept.
int32_t Reserve(OpcodeStream* s, int32_t length) {
  if (length <= s->capacity) return kPictOk;
  krnFree(s->data);
  s->data = nullptr;
  s->capacity = 0;
  s->data = static_cast<uint8_t*>(krnAlloc(length));
  if (s->data == nullptr) return kPictErrNoMemory;
  s->capacity = length;
  return kPictOk;
}

}  // namespace

OpcodeDataRule OpcodeStreamRule(uint32_t opcode) {
  if (opcode > 0xFF) return OpcodeDataRule{OpcodeData::kRefused, 0};
  size_t lo = 0, hi = sizeof kOpcodeRanges / sizeof kOpcodeRanges[0] - 1;
  while (lo < hi) {  // first range whose hi >= opcode
    const size_t mid = (lo + hi) / 2;
    if (kOpcodeRanges[mid].hi < opcode) lo = mid + 1; else hi = mid;
  }
  return OpcodeDataRule{kOpcodeRanges[lo].kind, kOpcodeRanges[lo].n};
}

void OpcodeStreamInit(OpcodeStream* stream) {
  *stream = OpcodeStream{};
  stream->handle = -1;
}

int32_t OpcodeStreamOpen(OpcodeStream* stream, int32_t handle) {
  stream->handle = handle;
  stream->version = 0;
  stream->opcode = 0;
  stream->dataLength = 0;
  stream->capacity = 0;
  stream->data = static_cast<uint8_t*>(krnAlloc(kOpcodeStreamInitialCapacity));
  if (stream->data == nullptr) return kPictErrNoMemory;
  stream->capacity = kOpcodeStreamInitialCapacity;
  return kPictOk;
}

void OpcodeStreamClose(OpcodeStream* stream) {
  if (stream->data != nullptr && stream->capacity > 0) krnFree(stream->data);
  OpcodeStreamInit(stream);
}

int32_t OpcodeStreamReadHeader(OpcodeStream* stream) {
  PictHeader header;
  if (int32_t r = PictReadHeader(stream->handle, &header); r != kPictOk) return r;
  stream->version = header.version;
  return kPictOk;
}

int32_t OpcodeStreamNext(OpcodeStream* s) {
  uint8_t word[2] = {0, 0};
  const int32_t opcodeBytes = s->version == 1 ? 1 : 2;
  if (!PictReadExact(s->handle, word, opcodeBytes)) return kPictErrNotPict;
  s->opcode = static_cast<int32_t>(opcodeBytes == 1 ? word[0] : PictBe16(word));
  s->dataLength = 0;

  const OpcodeDataRule rule = OpcodeStreamRule(static_cast<uint32_t>(s->opcode));
  if (rule.kind == OpcodeData::kRefused) return kPictErrUnsupported;

  uint8_t prefix[5];
  const int32_t prefixBytes = PrefixBytes(rule);
  if (prefixBytes > 0 && !PictReadExact(s->handle, prefix, prefixBytes)) return kPictErrNotPict;
  const int64_t length = LengthFromPrefix(rule, prefix);

  int64_t consumed = length;  // bytes of the opcode's data in the file
  if (rule.kind == OpcodeData::kLongSkip) {
    // Data the reader has no use for: passed over, not kept.
    if (length > INT32_MAX - 1) return kPictErrNotPict;
    if (length > 0 && krnSeek(s->handle, static_cast<int32_t>(length), kKrnSeekCur) < 0)
      return kPictErrNotPict;
    consumed = 4 + length;
  } else if (length > 0) {
    if (length < prefixBytes || length > INT32_MAX) return kPictErrNotPict;
    const int32_t n = static_cast<int32_t>(length);
    if (n > s->capacity) {
      if (!FileHolds(s->handle, n - prefixBytes)) return kPictErrNotPict;
      if (int32_t r = Reserve(s, n); r != kPictOk) return r;
    }
    std::memcpy(s->data, prefix, static_cast<size_t>(prefixBytes));
    const int32_t rest = n - prefixBytes;
    if (rest > 0 && !PictReadExact(s->handle, s->data + prefixBytes, rest)) return kPictErrNotPict;
    s->dataLength = n;
  } else if (length < 0) {
    return kPictErrNotPict;
  }
  // Version 2 opcodes start on even offsets.
  if (s->version == 2 && (consumed & 1) != 0) {
    uint8_t pad;
    if (!PictReadExact(s->handle, &pad, 1)) return kPictErrNotPict;
  }
  return kPictOk;
}
