// The raster load on any bytes. The probe describes the file first, as a
// host does; for some inputs the description is then altered (a file that
// changed since fltInfo, a host that lies) because the decoder trusts it and
// must still stay inside its buffers. The row callback reads every byte it
// is given and checks the order, index, flags and count of each call; it may
// stop the load, whose result must then be its value.
#include <algorithm>
#include <cstring>

#include "fuzz_common.h"

namespace {

using pict_fuzz::Fail;

// Work per input is bounded: delivered bytes per row times the rows the
// bytes can hold (each row takes at least one byte of the file).
constexpr int64_t kMaxWork = int64_t{16} << 20;

struct LoadWatch {
  ImageInfo* info;
  BitmapRecord* bitmap;
  int64_t rowBytes;
  int32_t first, end, height;
  int32_t nextIndex;      // index the next call must carry
  int32_t stopAt;         // row on which the callback stops the load, or -1
  int32_t stopWith;
  int32_t calls = 0;
  bool stopped = false;   // the callback returned stopWith
  uint32_t sink = 0;
};

int32_t PICT_CDECL OnRow(ImageInfo* info, BitmapRecord* bitmap, const uint8_t* row, uint32_t flags,
                         int32_t index, int32_t count, uintptr_t userData) {
  auto* w = reinterpret_cast<LoadWatch*>(userData);
  if (info != w->info || bitmap != w->bitmap) Fail("row callback got other records");
  if (w->stopped && w->stopWith != 1) Fail("row delivered after the callback stopped the load");
  if (count != 1) Fail("row count is not 1", count);
  if (index != w->nextIndex) Fail("row index out of order", index, w->nextIndex);
  if (index < w->first || index >= w->end) Fail("row outside the range asked", index, w->first);
  uint32_t want = kPictRowFlagBase;
  if (index == 0) want |= kPictRowFlagFirst;
  if (index == w->height - 1) want |= kPictRowFlagLast;
  if (flags != want) Fail("row flags", static_cast<long>(flags), static_cast<long>(want));
  if (row == nullptr && w->rowBytes > 0) Fail("null row");
  uint32_t s = 0;
  for (int64_t i = 0; i < w->rowBytes; ++i) s = s * 31 + row[i];  // ASan sees a short row here
  w->sink += s;
  ++w->nextIndex;
  ++w->calls;
  if (index != w->stopAt) return 1;
  w->stopped = true;
  return w->stopWith;
}

int32_t Probe(const char* name, ImageInfo* info) {
  const int32_t h = krnOpen(name, 0x8000, 0x100);
  if (h < 0) Fail("open for the probe");
  InfoRequest request{};
  request.stream = h;
  request.info = info;
  const int32_t r = fltInfo(&request);
  krnClose(h);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > pict_fuzz::kMaxInput) return 0;
  pict_fuzz::MemInput input(data, size);
  pict_fuzz::Options opt(data, size);

  ImageInfo info{};
  if (Probe(input.name(), &info) != kPictOk) return 0;

  // One run in eight hands the decoder a description that is not the file's.
  if (opt.Below(8) == 0) {
    static const int32_t kDepths[] = {1, 2, 4, 8, 15, 16, 24, 32, 0, -8};
    info.bitsPerPixel = opt.Pick(kDepths);
    if (opt.Below(2) == 0) info.width = static_cast<int32_t>(opt.Below(3000)) - 8;
    if (opt.Below(2) == 0) info.height = static_cast<int32_t>(opt.Below(3000)) - 8;
    if (opt.Below(16) == 0) info.format = 55;
  }
  // Cap by division: the product is never formed before it is known to fit.
  const int64_t rowBytes = pict_fuzz::RowBytesFor(info.bitsPerPixel, info.width < 0 ? 0 : info.width);
  const int64_t rows = std::min<int64_t>(info.height < 0 ? 0 : info.height, static_cast<int64_t>(size));
  if (rowBytes > 0 && rows > kMaxWork / rowBytes) return 0;

  BitmapRecord bitmap{};
  static const int32_t kBitmapDepths[] = {1, 4, 8, 16, 24, 32, 8, 24, 3};
  bitmap.bitsPerPixel = opt.Pick(kBitmapDepths);
  bitmap.width = static_cast<int32_t>(opt.Below(2) == 0 ? info.width : opt.Below(4096));
  if (opt.Below(4) == 0) bitmap.flags = 1;  // already set up by the host

  LoadWatch watch{};
  watch.info = &info;
  watch.bitmap = &bitmap;
  watch.rowBytes = rowBytes;
  watch.height = info.height;
  watch.first = 0;
  watch.end = info.height;
  watch.stopAt = -1;

  LoadRequest request{};
  request.fileName = input.name();
  request.bitmap = &bitmap;
  request.rowCallback = OnRow;
  request.userData = reinterpret_cast<uintptr_t>(&watch);
  static const int32_t kBufferSizes[] = {1, 2, 3, 7, 64, 512, 4096, 4096, 32768, 65536};
  request.readBufferSize = opt.Pick(kBufferSizes);
  request.info = &info;
  if (opt.Below(4) == 0) {
    request.rowRange = 1;
    request.firstRow = static_cast<int32_t>(opt.Below(64)) - 2;
    request.rowCount = static_cast<int32_t>(opt.Below(64)) - 2;
    watch.first = request.firstRow;
    watch.end = request.firstRow + request.rowCount;
  }
  watch.nextIndex = watch.first < 0 ? 0 : watch.first;
  if (opt.Below(8) == 0) {
    static const int32_t kStops[] = {0, -3, 2, 77, -7};
    watch.stopAt = static_cast<int32_t>(opt.Below(8));
    watch.stopWith = opt.Pick(kStops);
  }

  const pict_fuzz::KernelBaseline before;
  const int32_t r = fltLoad(&request);
  if (bitmap.palette != nullptr) {
    const int32_t n = krnPaletteCount(bitmap.palette);
    if (n < 1 || n > 256 || n != bitmap.paletteCount) Fail("palette count", n, bitmap.paletteCount);
    krnFreePalette(bitmap.palette);
  }
  before.Check("load left a handle, block or palette");

  if (watch.stopped && watch.stopWith != 1) {
    if (r != watch.stopWith) Fail("load did not return the callback's value", r, watch.stopWith);
  } else if (!pict_fuzz::IsResultCode(r)) {
    Fail("load result", r);
  }
  if (r == kPictOk && bitmap.colorOrder != (info.bitsPerPixel > 8 ? 1 : 0)) Fail("colorOrder");
  return 0;
}
