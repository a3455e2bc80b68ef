// Writes the pictures the C host runs over, beside the shared corpus: one of
// each raster depth the decoder takes (odd widths, the one-byte and the
// word row counts, several bands), drawings in version 1 and version 2 with
// every shape the vector reader converts, files the filter must refuse, and
// cuts of a raster picture and a drawing.
// Usage: host_fixtures DIR (the folder must exist).
#include <cstdio>
#include <string>

#include "pict_builder.h"

namespace {

using namespace pict_test;

std::vector<Rgb> Ramp(int n) {
  std::vector<Rgb> c;
  for (int i = 0; i < n; ++i) c.push_back(Rgb{uint8_t(i * 255 / (n - 1)), uint8_t(255 - i * 255 / (n - 1)), uint8_t(i * 37)});
  return c;
}

// An indexed picture of the given depth, its rows cut into bands of at most
// band rows (one pixel map each).
Bytes Indexed(int w, int h, int depth, int band) {
  PictBuilder b;
  b.HeaderV2Ext(Frame(w, h), 72, 72, Frame(w, h));
  const int rowBytes = (w * depth + 15) / 16 * 2;
  for (int top = 0; top < h; top += band) {
    const int bottom = top + band < h ? top + band : h;
    PixMapSpec s;
    s.bounds = Rect{top, 0, bottom, w};
    s.pixelSize = depth;
    s.colours = Ramp(1 << depth);
    b.PixMapOp(s);
    for (int y = top; y < bottom; ++y) {
      Bytes row(static_cast<size_t>(rowBytes));
      for (int x = 0; x < rowBytes; ++x) row[size_t(x)] = uint8_t(x < 5 ? 0x33 * y : x * 11 + y * 3);
      b.PackedRow(PackBits(row), rowBytes);
    }
  }
  b.End();
  return b.bytes;
}

// 16-bit DirectBitsRect, packType 3: words packed as units.
Bytes Direct16(int w, int h) {
  PixMapSpec s;
  s.opcode = 0x009A;
  s.bounds = Frame(w, h);
  s.packType = 3;
  s.pixelSize = 16;
  s.cmpCount = 3;
  s.cmpSize = 5;
  PictBuilder b;
  b.HeaderV2(Frame(w, h)).PixMapOp(s);
  for (int y = 0; y < h; ++y) {
    Bytes row;
    for (int x = 0; x < w; ++x) {
      const int v = (x < 6 ? 0x7C00 : (x * 997 + y * 31) & 0x7FFF);
      row.push_back(uint8_t(v >> 8));
      row.push_back(uint8_t(v));
    }
    b.PackedRow(PackBits16(row), 2 * w);
  }
  b.End();
  return b.bytes;
}

// 32-bit DirectBitsRect, packType 4, with 3 or 4 planes per row.
Bytes Direct32(int w, int h, int planes) {
  PixMapSpec s;
  s.opcode = 0x009A;
  s.bounds = Frame(w, h);
  s.packType = 4;
  s.pixelSize = 32;
  s.cmpCount = planes;
  s.cmpSize = 8;
  PictBuilder b;
  b.HeaderV2Ext(Frame(w, h), 144, 96, Frame(w, h)).PixMapOp(s);
  for (int y = 0; y < h; ++y) {
    Bytes row;
    for (int c = 0; c < planes; ++c)
      for (int x = 0; x < w; ++x) row.push_back(uint8_t(c == 0 ? x * 255 / w : c == 1 ? y * 255 / h : 40 * c + x / 4));
    b.PackedRow(PackBits(row), 4 * w);
  }
  b.End();
  return b.bytes;
}

// Every drawing opcode the reader converts, version 2.
Bytes DrawingV2() {
  PictBuilder b;
  b.HeaderV2(Frame(200, 150));
  b.Op(0x0007).Point(3, 2);                                   // pen size
  b.Op(0x001A).Be16(0xFFFF).Be16(0x8000).Be16(0);             // foreground
  b.Op(0x001B).Be16(0).Be16(0x4000).Be16(0xFFFF);             // background
  b.Op(0x0020).Point(5, 5).Point(60, 120);                    // line
  b.Op(0x0021).Point(90, 10);                                 // line from
  b.Op(0x0022).Point(20, 30).U8(10).U8(0xF6);                 // short line
  b.Op(0x0023).U8(5).U8(7);                                   // short line from
  b.Op(0x0030).RectWords(Rect{10, 10, 40, 60});               // frame rect
  b.Op(0x0031).RectWords(Rect{50, 20, 80, 90});               // paint rect
  b.Op(0x000B).Point(12, 16);                                 // oval size
  b.Op(0x0040).RectWords(Rect{20, 100, 70, 180});             // frame round rect
  b.Op(0x0041).RectWords(Rect{90, 100, 140, 190});            // paint round rect
  b.Op(0x0050).RectWords(Rect{60, 10, 110, 80});              // frame oval
  b.Op(0x0051).RectWords(Rect{100, 50, 130, 95});             // paint oval
  b.Op(0x0060).RectWords(Rect{10, 120, 60, 190}).Be16(30).Be16(120);   // frame arc
  b.Op(0x0061).RectWords(Rect{70, 20, 140, 110}).Be16(-45).Be16(270);  // paint arc
  b.Op(0x0070).Be16(22).RectWords(Rect{5, 5, 100, 150}).Point(5, 5).Point(100, 75).Point(50, 150);  // frame poly
  b.Op(0x0071).Be16(26).RectWords(Rect{20, 20, 90, 90}).Point(20, 20).Point(20, 90).Point(90, 90).Point(90, 20);
  b.Op(0x0003).Be16(3);                                       // font
  b.Op(0x000D).Be16(14);                                      // text size
  b.Op(0x0028).Point(120, 30).U8(5).Raw({'H', 'e', 'l', 'l', 'o'});  // long text
  b.Op(0x0029).U8(40).U8(3).Raw({'a', 'b', 'c'});             // DH text
  b.Op(0x002A).U8(16).U8(4).Raw({'w', 'i', 'n', 'e'});        // DV text
  b.Op(0x002B).U8(8).U8(8).U8(2).Raw({'o', 'k'});             // DHDV text
  b.Op(0x00A0).Be16(130);                                     // short comment
  b.End();
  return b.bytes;
}

// A version 1 drawing: one-byte opcodes.
Bytes DrawingV1() {
  PictBuilder b;
  b.HeaderV1(Frame(100, 80));
  b.Op1(0x07).Point(1, 1);
  b.Op1(0x20).Point(0, 0).Point(79, 99);
  b.Op1(0x31).RectWords(Rect{10, 10, 30, 40});
  b.Op1(0x50).RectWords(Rect{30, 30, 70, 90});
  b.Op1(0x0D).Be16(9);
  b.Op1(0x28).Point(60, 5).U8(2).Raw({'v', '1'});
  b.End1();
  return b.bytes;
}

bool Write(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: host_fixtures DIR\n", stderr);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const Bytes eight = Indexed(251, 7, 8, 7);
  PictBuilder qt;
  qt.HeaderV2(Frame(20, 20)).Op(0x8200).Be32(8).Be32(0).End();
  PictBuilder twoBit;
  {
    PixMapSpec s;
    s.bounds = Frame(12, 3);
    s.pixelSize = 2;
    s.colours = Ramp(4);
    twoBit.HeaderV2(Frame(12, 3)).PixMapOp(s);
    for (int y = 0; y < 3; ++y) twoBit.PackedRow(PackBits(Bytes(4, uint8_t(0x1B * y))), 4);
    twoBit.End();
  }
  const struct {
    const char* name;
    Bytes bytes;
  } files[] = {
      {"fx-1bit-odd.pict", Indexed(9, 5, 1, 5)},
      {"fx-4bit.pict", Indexed(37, 6, 4, 6)},
      {"fx-8bit-wide.pict", eight},
      {"fx-8bit-bands.pict", Indexed(40, 23, 8, 10)},
      {"fx-16bit.pict", Direct16(33, 9)},
      {"fx-32bit-3planes.pict", Direct32(83, 5, 3)},
      {"fx-32bit-4planes.pict", Direct32(21, 4, 4)},
      {"fx-drawing-v2.pict", DrawingV2()},
      {"fx-drawing-v1.pict", DrawingV1()},
      {"fx-2bit.pict", twoBit.bytes},
      {"fx-quicktime.pict", qt.bytes},
      {"fx-truncated.pict", Bytes(eight.begin(), eight.begin() + static_cast<long>(eight.size() / 2))},
      {"fx-not-a-picture.pict", Bytes(700, 0x42)},
  };
  for (const auto& f : files) {
    if (!Write(dir + f.name, f.bytes)) {
      std::perror(f.name);
      return 1;
    }
  }
  // Cuts of a banded raster picture and of a drawing at spread lengths, for
  // the error paths: each must end the same way on every platform.
  const Bytes bands = Indexed(40, 23, 8, 10), drawing = DrawingV2();
  for (int i = 1; i <= 12; ++i) {
    const size_t rasterCut = 512 + (bands.size() - 512) * size_t(i) / 13;
    const size_t drawingCut = 512 + (drawing.size() - 512) * size_t(i) / 13;
    char name[64];
    std::snprintf(name, sizeof name, "fx-cut-raster-%05zu.pict", rasterCut);
    const bool ok = Write(dir + name, Bytes(bands.begin(), bands.begin() + static_cast<long>(rasterCut)));
    std::snprintf(name, sizeof name, "fx-cut-drawing-%05zu.pict", drawingCut);
    if (!ok || !Write(dir + name, Bytes(drawing.begin(), drawing.begin() + static_cast<long>(drawingCut)))) {
      std::perror(name);
      return 1;
    }
  }
  return 0;
}
