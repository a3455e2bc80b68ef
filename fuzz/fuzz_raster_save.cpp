// The raster save driven by fuzzed dimensions, depth, palette, row order and
// rows, all through the host callbacks. Checks the callback contract (order,
// arguments, endSave once and last), that nothing leaks, and that a
// successful save reads back, through the probe and the decoder, as exactly
// the palette and rows the callbacks handed over.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_common.h"

namespace {

using pict_fuzz::Fail;

constexpr const char* kOutName = "mem:fuzz-out.pict";

struct SaveWatch {
  int32_t depth;
  int32_t width, height;     // of the request's bitmap; saveBitmap may differ
  int32_t beginResult;
  int32_t failRow, failWith; // getRow fails on this call (or never: -1)
  BitmapRecord* bitmap;
  BitmapRecord saveBitmap{};
  std::vector<uint8_t> rowBuffer;  // exactly L bytes: reads past it show up
  std::vector<uint8_t> colours;    // 8 + 4 * palette entries
  const uint8_t* pixels;           // fuzzed row bytes, cycled
  size_t pixelCount;
  SaveRequest* request;
  // What happened, in order.
  int begins = 0, ends = 0, rowCalls = 0;
  bool endedLast = true;
  std::vector<std::vector<uint8_t>> given;  // rows in the order asked
  size_t cursor = 0;
};

SaveWatch* Watch(uintptr_t p) { return reinterpret_cast<SaveWatch*>(p); }

// endSave gets no host parameter; the run's watch is found here.
SaveWatch* gCurrent = nullptr;

size_t RowLength(int32_t depth, int32_t width) {
  const size_t w = static_cast<size_t>(width < 0 ? 0 : width);
  switch (depth) {
    case 1: return (w + 7) / 8;
    case 4: return (w + 1) / 2;
    case 24: return 3 * w;
    default: return w;
  }
}

int32_t PICT_CDECL Begin(BitmapRecord* bitmap, BitmapRecord** saveBitmap, int32_t bitsPerPixel,
                         uint32_t* saveFlags, uint8_t** rowBuffer, int32_t one, uintptr_t p1,
                         uintptr_t p2, uint8_t** colourBlock) {
  SaveWatch* w = Watch(p1);
  if (p2 != 0x5A5A || one != 1) Fail("beginSave arguments");
  if (w->begins++ != 0 || w->ends != 0 || w->rowCalls != 0) Fail("beginSave not first and once");
  if (bitmap != w->bitmap || bitsPerPixel != w->depth) Fail("beginSave bitmap or depth");
  if (saveFlags != &w->request->saveFlags) Fail("beginSave saveFlags address");
  if (*saveBitmap != nullptr || *rowBuffer != nullptr || *colourBlock != nullptr) Fail("out-arguments not null");
  if (w->beginResult >= 1) {
    *saveBitmap = &w->saveBitmap;
    *rowBuffer = w->rowBuffer.data();
    *colourBlock = w->colours.data();
    *saveFlags ^= 0x40;  // getRow must see this change
  }
  return w->beginResult;
}

int32_t PICT_CDECL GetRow(BitmapRecord* bitmap, BitmapRecord* saveBitmap, uint8_t* dest, int32_t row,
                          int32_t one, uint32_t flags, uintptr_t p1, uintptr_t p2, uint8_t* colourBlock) {
  SaveWatch* w = Watch(p1);
  if (p2 != 0x5A5A || one != 1) Fail("getRow arguments");
  if (w->begins != 1 || w->ends != 0) Fail("getRow outside beginSave and endSave");
  if (bitmap != w->bitmap || saveBitmap != &w->saveBitmap || colourBlock != w->colours.data()) Fail("getRow records");
  if (flags != w->request->saveFlags) Fail("getRow saveFlags is not the current value");
  const int32_t k = w->rowCalls++;
  const int32_t want = w->bitmap->rowOrder == 2 ? w->height - 1 - k : k;
  if (row != want || k >= w->height) Fail("getRow row order", row, want);
  const bool direct = w->depth == 24;
  if (direct == (dest == w->rowBuffer.data())) Fail("getRow destination");
  const size_t n = RowLength(w->depth, w->saveBitmap.width);
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = w->pixelCount ? w->pixels[w->cursor++ % w->pixelCount] : 0;
  if (n) std::memcpy(dest, bytes.data(), n);
  w->given.push_back(std::move(bytes));
  return k == w->failRow ? w->failWith : 1;
}

int32_t PICT_CDECL End(BitmapRecord* bitmap, BitmapRecord** saveBitmap, uint32_t* saveFlags,
                       uint8_t** rowBuffer, uint8_t** colourBlock) {
  SaveWatch* w = gCurrent;
  if (bitmap != w->bitmap || saveFlags != &w->request->saveFlags) Fail("endSave records");
  if (saveBitmap == nullptr || rowBuffer == nullptr || colourBlock == nullptr) Fail("endSave addresses");
  if (w->begins != 1 || w->ends++ != 0) Fail("endSave not once after beginSave");
  return 7;  // ignored by the writer
}

struct Readback {
  std::vector<std::vector<uint8_t>> rows;
  int64_t rowBytes;
};

int32_t PICT_CDECL Collect(ImageInfo*, BitmapRecord*, const uint8_t* row, uint32_t, int32_t, int32_t,
                           uintptr_t userData) {
  auto* rb = reinterpret_cast<Readback*>(userData);
  rb->rows.emplace_back(row, row + rb->rowBytes);
  return 1;
}

void CheckReadsBack(const SaveWatch& w) {
  const int32_t h = krnOpen(kOutName, 0x8000, 0x100);
  if (h < 0) Fail("saved file is missing");
  ImageInfo info{};
  InfoRequest ir{};
  ir.stream = h;
  ir.info = &info;
  const int32_t pr = fltInfo(&ir);
  krnClose(h);
  if (pr != kPictOk) Fail("saved file does not probe", pr);
  if (info.width != w.width || info.height != w.height || info.bitsPerPixel != w.depth)
    Fail("saved file describes another image", info.width, info.bitsPerPixel);

  BitmapRecord bitmap{};
  bitmap.bitsPerPixel = w.depth;
  Readback rb{{}, pict_fuzz::RowBytesFor(w.depth, w.width)};
  LoadRequest lr{};
  lr.fileName = kOutName;
  lr.bitmap = &bitmap;
  lr.rowCallback = Collect;
  lr.userData = reinterpret_cast<uintptr_t>(&rb);
  lr.readBufferSize = 4096;
  lr.info = &info;
  const int32_t r = fltLoad(&lr);
  if (r != kPictOk) Fail("saved file does not load", r);
  if (rb.rows.size() != w.given.size()) Fail("rows read back", static_cast<long>(rb.rows.size()));
  // Pixels must come back; the pad bits after the last pixel of a 1- or
  // 4-bit row carry none, and the decoder may clear them.
  const uint64_t bits = static_cast<uint64_t>(w.width) * static_cast<uint64_t>(w.depth);
  const size_t whole = static_cast<size_t>(bits / 8);
  const unsigned rem = static_cast<unsigned>(bits % 8);
  for (size_t i = 0; i < rb.rows.size(); ++i) {
    const std::vector<uint8_t>& got = rb.rows[i];
    const std::vector<uint8_t>& want = w.given[i];
    if (got.size() != want.size() || std::memcmp(got.data(), want.data(), whole) != 0 ||
        (rem != 0 && ((got[whole] ^ want[whole]) & (0xFF00u >> rem)) != 0))
      Fail("row differs after the round trip", static_cast<long>(i));
  }
  if (w.depth != 24) {
    const int32_t n = krnPaletteCount(bitmap.palette);
    if (n != w.saveBitmap.paletteCount) Fail("palette count after the round trip", n);
    const uint8_t* e = krnPaletteEntries(bitmap.palette);
    for (int32_t i = 0; i < n; ++i)
      if (std::memcmp(e + 4 * i, &w.colours[8 + 4 * static_cast<size_t>(i)], 3) != 0)
        Fail("palette colour differs", i);
  }
  if (bitmap.palette != nullptr) krnFreePalette(bitmap.palette);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  pict_fuzz::ByteSource src(data, size);
  static const int32_t kDepths[] = {1, 4, 8, 24, 1, 4, 8, 24, 16, 32, 0, 2};
  const int32_t depth = kDepths[src.U8() % 12];
  const int32_t width = src.U16() % 5000;
  int32_t height = src.U8() % 130;
  const uint8_t control = src.U8();
  const uint8_t failRowByte = src.U8();
  const int32_t paletteCount = static_cast<int32_t>(src.U16() % 300) - 2;

  // Cap the work by division: wide rows come with few of them.
  const size_t length = std::max<size_t>(RowLength(depth, width), 1);
  if (static_cast<size_t>(height) > (size_t{1} << 16) / length) height = static_cast<int32_t>((size_t{1} << 16) / length);

  SaveWatch w{};
  w.depth = depth;
  w.width = width;
  w.height = height;
  static const int32_t kBegin[] = {1, 1, 1, 1, 1, 2, 0, -3};
  w.beginResult = kBegin[control & 7];
  w.failRow = (control & 0x18) == 0x18 ? failRowByte % 130 : -1;
  w.failWith = (control & 0x20) ? 0 : -4;
  const bool otherHeight = (control & 0xC0) == 0xC0;  // saveBitmap taller or shorter than the bitmap

  BitmapRecord bitmap{};
  bitmap.width = width;
  bitmap.height = height;
  bitmap.rowOrder = (control & 0x40) ? 2 : 0;
  w.bitmap = &bitmap;
  w.saveBitmap.width = width;
  w.saveBitmap.height = otherHeight ? (height + 17) % 130 : height;
  w.saveBitmap.paletteCount = paletteCount;
  const size_t entries = paletteCount < 0 ? 0 : static_cast<size_t>(paletteCount);
  w.colours.assign(8 + 4 * std::max<size_t>(entries, 256), 0);
  for (size_t i = 0; i < 4 * entries; ++i) w.colours[8 + i] = src.U8();
  w.rowBuffer.assign(length, 0);
  w.pixels = src.rest();
  w.pixelCount = src.left();

  SaveRequest request;
  std::memset(&request, 0x33, sizeof request);  // host bytes the writer must not need
  request.fileName = kOutName;
  request.bitmap = &bitmap;
  request.bitsPerPixel = depth;
  request.saveFlags = 0x0100;
  request.hostParam1 = reinterpret_cast<uintptr_t>(&w);
  request.hostParam2 = 0x5A5A;
  request.beginSave = Begin;
  request.endSave = End;
  request.getRow = GetRow;
  request.vector = nullptr;
  w.request = &request;
  gCurrent = &w;

  krnMemFileRemove(kOutName);
  const pict_fuzz::KernelBaseline before;
  const int32_t r = fltSave(&request);
  before.Check("save left a handle, block or palette");

  const bool accepted = depth == 1 || depth == 4 || depth == 8 || depth == 24;
  const bool fileMade = krnMemFileGet(kOutName, nullptr, nullptr) == 1;
  if (!accepted) {
    if (r != kPictErrDepth || w.begins != 0 || fileMade) Fail("refused depth", r);
  } else {
    if (w.begins != 1 || w.ends != 1) Fail("beginSave and endSave once each", w.begins, w.ends);
    if (depth == 24 && !(request.saveFlags & kPictSaveFlag24Bit)) Fail("24-bit flag");
    if (w.beginResult < 1) {
      if (r != w.beginResult || fileMade || w.rowCalls != 0) Fail("beginSave refusal", r);
    } else if (w.failRow >= 0 && w.rowCalls > w.failRow) {
      if (r != w.failWith || w.rowCalls != w.failRow + 1) Fail("getRow failure not passed back", r, w.failWith);
    } else if (r == kPictOk) {
      if (w.rowCalls != height) Fail("rows asked", w.rowCalls, height);
      if (!otherHeight && width > 0 && height > 0 && paletteCount >= 1 && paletteCount <= 256)
        CheckReadsBack(w);
    } else if (r == kPictErrDepth) {
      // A size or palette the format cannot hold is refused before any row.
      if (w.rowCalls != 0) Fail("refused after rows were asked", w.rowCalls);
    } else if (r != w.beginResult || height != 0) {
      Fail("save result", r);
    }
  }
  krnMemFileRemove(kOutName);
  return 0;
}
