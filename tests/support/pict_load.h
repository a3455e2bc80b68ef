// Reads a picture back through fltInfo and fltLoad into memory: the rows as
// the decoder delivers them and the palette it made.
#ifndef PICT_LOAD_H
#define PICT_LOAD_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "krn_host.h"
#include "pict_builder.h"
#include "pict_records.h"

namespace pict_test {

struct LoadedImage {
  int32_t result = 0;   // of fltInfo, then of fltLoad
  int depth = 0, width = 0, height = 0;
  std::vector<Bytes> rows;      // by row index
  std::vector<Rgb> palette;
  int rowCalls = 0;

  // The colour of a pixel, through the palette at 1, 4 and 8 bits; 24 and
  // 32-bit rows hold blue, green, red (and alpha).
  Rgb colour(int x, int y) const {
    const Bytes& row = rows[static_cast<size_t>(y)];
    if (depth == 24) return Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    if (depth == 32) return Rgb{row[4 * x + 2], row[4 * x + 1], row[4 * x]};
    int index = 0;
    if (depth == 8) index = row[x];
    if (depth == 4) index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
    if (depth == 1) index = (row[x / 8] >> (7 - x % 8)) & 1;
    return static_cast<size_t>(index) < palette.size() ? palette[static_cast<size_t>(index)] : Rgb{1, 2, 3};
  }
};

inline int32_t PICT_CDECL CollectRow(ImageInfo* info, BitmapRecord*, const uint8_t* row, uint32_t,
                                     int32_t index, int32_t, uintptr_t user) {
  auto* out = reinterpret_cast<LoadedImage*>(user);
  ++out->rowCalls;
  if (index < 0 || index >= static_cast<int32_t>(out->rows.size())) return -1000;
  const int w = info->width, bpp = info->bitsPerPixel;
  const size_t n = bpp == 1 ? (w + 7) / 8 : bpp == 4 ? (w + 1) / 2 : static_cast<size_t>(w) * (bpp / 8);
  out->rows[static_cast<size_t>(index)].assign(row, row + n);
  return 1;
}

inline LoadedImage LoadPict(const std::string& name) {
  LoadedImage out;
  ImageInfo info;
  std::memset(&info, 0, sizeof info);
  const int32_t h = krnOpen(name.c_str(), kKrnFlagsRead, kKrnPermRead);
  if (h < 0) {
    out.result = -10000;
    return out;
  }
  InfoRequest ireq;
  std::memset(&ireq, 0, sizeof ireq);
  ireq.stream = h;
  ireq.info = &info;
  out.result = fltInfo(&ireq);
  krnClose(h);
  if (out.result != 1) return out;
  out.depth = info.bitsPerPixel;
  out.width = info.width;
  out.height = info.height;
  out.rows.resize(static_cast<size_t>(info.height > 0 ? info.height : 0));
  BitmapRecord bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  bitmap.width = info.width;
  bitmap.height = info.height;
  bitmap.bitsPerPixel = info.bitsPerPixel;
  LoadRequest req;
  std::memset(&req, 0, sizeof req);
  req.fileName = name.c_str();
  req.bitmap = &bitmap;
  req.rowCallback = &CollectRow;
  req.userData = reinterpret_cast<uintptr_t>(&out);
  req.readBufferSize = 4096;
  req.info = &info;
  out.result = fltLoad(&req);
  if (bitmap.palette != nullptr) {
    const int32_t n = krnPaletteCount(bitmap.palette);
    const uint8_t* e = krnPaletteEntries(bitmap.palette);
    for (int32_t i = 0; i < n; ++i) out.palette.push_back(Rgb{e[4 * i + 2], e[4 * i + 1], e[4 * i]});
    krnFreePalette(bitmap.palette);
  }
  return out;
}

// True once fltLoad decodes: a plain 8-bit picture must not come back as
// unsupported (what the entry point gives before the decoder is built).
inline bool DecoderBuilt() {
  PictBuilder b;
  b.HeaderV2(Frame(2, 1));
  PixMapSpec s;
  s.bounds = Frame(2, 1);
  s.colours = {{0, 0, 0}, {255, 255, 255}};
  b.PixMapOp(s).U8(2).Raw({0, 1}).End();
  krnMemFileSet("mem:decoder-probe.pict", b.bytes.data(), static_cast<int32_t>(b.bytes.size()));
  const LoadedImage got = LoadPict("mem:decoder-probe.pict");
  krnMemFileRemove("mem:decoder-probe.pict");
  return got.result != -9;
}

#define PICT_REQUIRE_DECODER() \
  if (!::pict_test::DecoderBuilt()) GTEST_SKIP() << "the raster decoder is not built yet"

}  // namespace pict_test

#endif
