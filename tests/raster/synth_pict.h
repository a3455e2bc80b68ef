// Synthetic raster pictures for the decoder tests and benchmarks: a pixel
// pattern with both runs and literals, written with the test builder at any
// depth and in each row form, with the pixels a correct decoder delivers.
#ifndef PICT_SYNTH_PICT_H
#define PICT_SYNTH_PICT_H

#include <cstdint>
#include <vector>

#include "pict_builder.h"

namespace pict_test {

struct Synth {
  int depth = 8;               // 1, 2, 4, 8 (indexed), 16, 24, 32 (direct)
  int width = 40, height = 6;
  bool bitmap = false;         // depth 1 as a plain BitMap
  int version = 2;             // 1: version 1 header and opcodes (bitmaps)
  int opcode = 0;              // 0: 0x0098 indexed, 0x009A direct
  int bands = 1;               // rows split over this many maps
  bool byteCountsByLength = false;  // count form by the unpacked length (the writer's rule)
  bool stored = false;         // rows without counts or packing
  int packType = -1;           // -1: the usual one for the depth
  int mapWidth = 0;            // 0: width; else the maps' own width (frame keeps width)
  int colours = 0;             // 0: 1 << depth (at most 256)
  Bytes maskRegion;            // for the Rgn opcodes; empty: a 10-byte rectangle
  bool endOpcode = true;       // false: the picture stops after its rows
  bool srcShort = false;       // source rectangles one row shorter than the maps
};

struct SynthPixel {
  int r, g, b, a;  // 16-bit: 5-bit components; a is 255 below 32 bits
};

inline int SynthIndex(int x, int y, int colours) {
  // Runs on the left half, varying values on the right.
  return x < 24 ? (x / 6 + y) % colours : (x * 7 + y * 3) % colours;
}

inline Rgb SynthColour(int i) {
  return Rgb{uint8_t(i * 37 + 11), uint8_t(255 - i * 13), uint8_t(i * 91 + 5)};
}

inline SynthPixel SynthDirect(const Synth& s, int x, int y) {
  const int v = x < 24 ? x / 6 + y : x * 7 + y * 3;
  if (s.depth == 16) return SynthPixel{v & 31, (v * 3 + 1) & 31, (v * 5 + 2) & 31, 255};
  return SynthPixel{v & 255, (v * 3 + 1) & 255, (v * 5 + 2) & 255, s.depth == 32 ? (v * 11) & 255 : 255};
}

// The picture's bytes; *want receives width x height expected pixels.
inline Bytes BuildSynth(const Synth& s, std::vector<std::vector<SynthPixel>>* want = nullptr) {
  const bool direct = s.depth > 8;
  const int colours = s.colours > 0 ? s.colours : (1 << std::min(s.depth, 8));
  const int mw = s.mapWidth > 0 ? s.mapWidth : s.width;
  PictBuilder b;
  if (s.version == 1) b.HeaderV1(Frame(s.width, s.height));
  else b.HeaderV2(Frame(s.width, s.height));
  if (want != nullptr) want->assign(size_t(s.height), std::vector<SynthPixel>(size_t(s.width)));
  for (int band = 0; band < s.bands; ++band) {
    const int y0 = s.height * band / s.bands, y1 = s.height * (band + 1) / s.bands;
    PixMapSpec m;
    m.bounds = Rect{y0, 0, y1, mw};
    m.src = m.dst = Rect{y0, 0, s.srcShort ? y1 - 1 : y1, std::min(mw, s.width)};
    m.maskRegion = s.maskRegion.empty() ? Bytes{0, 10, 0, 0, 0, 0, 0, 2, 0, 2} : s.maskRegion;
    if (direct) {
      m.opcode = s.opcode != 0 ? s.opcode : 0x009A;
      m.pixelSize = s.depth == 16 ? 16 : 32;
      m.cmpCount = s.depth == 32 ? 4 : 3;
      m.cmpSize = s.depth == 16 ? 5 : 8;
      m.packType = s.packType >= 0 ? s.packType : (s.depth == 16 ? 3 : 4);
    } else {
      m.opcode = s.opcode != 0 ? s.opcode : 0x0098;
      m.pixelSize = s.depth;
      m.bitmap = s.bitmap;
      m.packType = s.packType >= 0 ? s.packType : 0;
      if (!s.bitmap)
        for (int i = 0; i < colours; ++i) m.colours.push_back(SynthColour(i));
    }
    b.PixMapOp(m, s.version);
    const int rowBytes = DefaultRowBytes(m);
    for (int y = y0; y < y1; ++y) {
      Bytes row;
      if (!direct) {
        row = Bytes(size_t(rowBytes), 0);
        for (int x = 0; x < mw; ++x) {
          const int i = SynthIndex(x, y, colours);
          const int bit = x * s.depth;
          row[size_t(bit / 8)] |= uint8_t(i << (8 - s.depth - bit % 8));
        }
      } else if (s.depth == 16) {
        for (int x = 0; x < mw; ++x) {
          const SynthPixel p = SynthDirect(s, x, y);
          const int v = (p.r << 10) | (p.g << 5) | p.b;
          row.push_back(uint8_t(v >> 8));
          row.push_back(uint8_t(v));
        }
      } else if (m.packType == 1 || m.packType == 2) {
        for (int x = 0; x < mw; ++x) {
          const SynthPixel p = SynthDirect(s, x, y);
          if (m.packType == 1) row.push_back(uint8_t(s.depth == 32 ? p.a : 0));
          row.push_back(uint8_t(p.r));
          row.push_back(uint8_t(p.g));
          row.push_back(uint8_t(p.b));
        }
      } else {
        const int planes = s.depth == 32 ? 4 : 3;
        row = Bytes(size_t(planes * mw), 0);
        for (int x = 0; x < mw; ++x) {
          const SynthPixel p = SynthDirect(s, x, y);
          const int first = planes - 3;
          if (planes == 4) row[size_t(x)] = uint8_t(p.a);
          row[size_t((first + 0) * mw + x)] = uint8_t(p.r);
          row[size_t((first + 1) * mw + x)] = uint8_t(p.g);
          row[size_t((first + 2) * mw + x)] = uint8_t(p.b);
        }
      }
      if (s.stored) {
        b.Raw(row);
      } else {
        const Bytes packed = s.depth == 16 ? PackBits16(row) : PackBits(row);
        b.PackedRow(packed, s.byteCountsByLength ? int(row.size()) : rowBytes);
      }
      if (want == nullptr) continue;
      for (int x = 0; x < s.width; ++x) {
        SynthPixel& p = (*want)[size_t(y)][size_t(x)];
        if (x >= mw) {  // past a narrower map: zeros, index 0 when indexed
          const Rgb c = s.bitmap ? Rgb{255, 255, 255} : SynthColour(0);
          p = direct ? SynthPixel{0, 0, 0, s.depth == 32 ? 0 : 255} : SynthPixel{c.r, c.g, c.b, 255};
        } else if (direct) {
          p = SynthDirect(s, x, y);
        } else if (s.bitmap) {
          const int v = SynthIndex(x, y, 2) * 255;
          p = SynthPixel{255 - v, 255 - v, 255 - v, 255};
        } else {
          const Rgb c = SynthColour(SynthIndex(x, y, colours));
          p = SynthPixel{c.r, c.g, c.b, 255};
        }
      }
    }
  }
  if (!s.endOpcode) return b.bytes;
  if (s.version == 1) b.End1(); else b.End();
  return b.bytes;
}

}  // namespace pict_test

#endif
