// Turning one unpacked pixel-map row into the row the host receives.
#ifndef PICT_CONVERT_H
#define PICT_CONVERT_H

#include <cstddef>
#include <cstdint>

// How an unpacked row of one pixel map holds its pixels.
enum class PictPixelLayout : uint8_t {
  kIndexed,   // palette indices, most significant bits first (bitmaps too)
  kWord16,    // one big-endian word per pixel: bit 15, then 5 bits each of red, green, blue
  kPlanar3,   // planes of width bytes: red, green, blue
  kPlanar4,   // planes of width bytes: high-order byte (alpha), red, green, blue
  kChunky32,  // 4 bytes per pixel: high-order byte, red, green, blue (stored, unpacked)
  kChunky24,  // 3 bytes per pixel: red, green, blue (stored without the pad byte)
};

struct PictMapRow {
  PictPixelLayout layout = PictPixelLayout::kIndexed;
  int32_t width = 0;      // pixels of the map's own row
  int32_t pixelBits = 8;  // indexed: bits per pixel
  size_t length = 0;      // bytes of the unpacked row
};

// Bytes of a delivered row of width pixels at bitsPerPixel (1, 4, 8, 16, 24
// or 32); 0 for any other depth.
size_t PictOutputRowBytes(int32_t width, int32_t bitsPerPixel);

// Converts the unpacked row (map.length bytes at row, whose buffer holds at
// least rowCap bytes) into a row of outWidth pixels at outBits. Pixels the
// map lacks become zeros, pixels past outWidth are cut. Indexed rows are
// completed in place and the row buffer is returned; direct rows are written
// to out (at least PictOutputRowBytes bytes), which is returned. A map whose
// layout does not fit the output depth gives a row of zeros.
const uint8_t* PictConvertRow(const PictMapRow& map, uint8_t* row, size_t rowCap, int32_t outWidth,
                              int32_t outBits, uint8_t* out);

#endif
