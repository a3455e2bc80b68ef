// PICT raster picture to PNG, PPM or PAM. The tool acts as the filter's
// host: fltInfo describes the picture, fltLoad hands its rows to a callback,
// and each row goes to the output file as it arrives, so memory does not
// grow with the height.
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#ifdef PICT_HAVE_PNG
#include <png.h>
#endif

#include "convert.h"
#include "pixel_rows.h"
#include "host.h"
#include "krn_host.h"
#include "pict_result.h"

namespace pict_tool {

namespace {

constexpr int32_t kReadBufferSize = 1 << 16;
// Callback results of our own; the filter passes any value but 1 back.
constexpr int32_t kStopWriteFailed = -5;
constexpr int32_t kStopAlphaFound = 2;

// What a converted output row holds.
enum class Pixels { kIndices, kRgb, kRgba };

struct Picture {
  int32_t width = 0, height = 0, bits = 0;
  int32_t xDpi = 0, yDpi = 0;
  Pixels pixels = Pixels::kRgb;
  int colours = 0;
  uint8_t rgb[256 * 3] = {};  // the palette as red, green, blue
  // The palette as 4-byte values whose first three bytes in memory are red,
  // green and blue, for stores of 4 bytes per 3-byte pixel.
  uint32_t colour4[256] = {};
};

// An output file written row by row: Begin once, Row height times, Finish.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual bool Begin(const Picture& p) = 0;
  virtual bool Row(const uint8_t* row) = 0;  // in the picture's Pixels form
  virtual bool Finish() = 0;
  std::string error;
};

// PPM (P6, RGB) and PAM (P7, RGB or RGB_ALPHA).
class NetpbmSink : public RowSink {
 public:
  NetpbmSink(std::FILE* f, bool pam) : f_(f), pam_(pam) {}
  bool Begin(const Picture& p) override {
    channels_ = p.pixels == Pixels::kRgba && pam_ ? 4 : 3;
    drop_ = p.pixels == Pixels::kRgba && !pam_;
    rowBytes_ = static_cast<size_t>(p.width) * channels_;
    if (drop_) line_.resize(rowBytes_);
    int n;
    if (pam_) {
      n = std::fprintf(f_, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n", p.width,
                       p.height, channels_, channels_ == 4 ? "RGB_ALPHA" : "RGB");
    } else {
      n = std::fprintf(f_, "P6\n%d %d\n255\n", p.width, p.height);
    }
    return Check(n > 0);
  }
  bool Row(const uint8_t* row) override {
    if (drop_) {  // PPM has no alpha
      for (size_t i = 0, n = rowBytes_ / 3; i < n; ++i) std::memcpy(&line_[3 * i], row + 4 * i, 3);
      row = line_.data();
    }
    return Check(std::fwrite(row, 1, rowBytes_, f_) == rowBytes_);
  }
  bool Finish() override { return Check(std::fflush(f_) == 0); }

 private:
  bool Check(bool ok) {
    if (!ok) error = "write error";
    return ok;
  }
  std::FILE* f_;
  bool pam_;
  int channels_ = 3;
  bool drop_ = false;
  size_t rowBytes_ = 0;
  std::vector<uint8_t> line_;
};

#ifdef PICT_HAVE_PNG
// libpng reports errors by longjmp; every call into it sits behind its own
// setjmp in this class, so a failure never unwinds through the filter's
// frames (which would skip its clean-up).
class PngSink : public RowSink {
 public:
  explicit PngSink(std::FILE* f) : f_(f) {}
  ~PngSink() override {
    if (png_ != nullptr) png_destroy_write_struct(&png_, &info_);
  }
  bool Begin(const Picture& p) override {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
    if (png_ == nullptr) return Fail("cannot set up libpng");
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) return Fail("cannot set up libpng");
    if (setjmp(png_jmpbuf(png_))) return false;
    png_init_io(png_, f_);
    if (p.pixels == Pixels::kIndices) {
      // Every index a row can hold has an entry, so no decoder meets an
      // index past the palette.
      const int entries = 1 << p.bits;
      png_color plte[256] = {};
      for (int i = 0; i < p.colours && i < entries; ++i)
        plte[i] = png_color{p.rgb[3 * i], p.rgb[3 * i + 1], p.rgb[3 * i + 2]};
      png_set_IHDR(png_, info_, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), p.bits,
                   PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
      png_set_PLTE(png_, info_, plte, entries);
    } else {
      png_set_IHDR(png_, info_, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
                   p.pixels == Pixels::kRgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                   PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }
    if (p.xDpi > 0 && p.yDpi > 0) {
      const auto perMetre = [](int32_t dpi) { return static_cast<png_uint_32>(std::lround(dpi / 0.0254)); };
      png_set_pHYs(png_, info_, perMetre(p.xDpi), perMetre(p.yDpi), PNG_RESOLUTION_METER);
    }
    png_write_info(png_, info_);
    return true;
  }
  bool Row(const uint8_t* row) override {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_write_row(png_, const_cast<png_bytep>(row));
    return true;
  }
  bool Finish() override {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_write_end(png_, nullptr);
    return std::fflush(f_) == 0 || Fail("write error");
  }

 private:
  bool Fail(const char* text) {
    error = text;
    return false;
  }
  static void OnError(png_structp png, png_const_charp text) {
    static_cast<PngSink*>(png_get_error_ptr(png))->error = std::string("libpng: ") + text;
    png_longjmp(png, 1);
  }
  static void OnWarning(png_structp, png_const_charp) {}
  std::FILE* f_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};
#endif

// The host side of one load: turns delivered rows into output rows.
struct Host {
  Picture* picture = nullptr;
  RowSink* sink = nullptr;
  std::vector<uint8_t> line;  // one output row
  int32_t rowsWritten = 0;
  enum class Mode { kWrite, kAlphaScan, kIgnore } mode = Mode::kWrite;
  bool sawAlpha = false;
  uint8_t firstAlpha = 0;
};

// 5-bit components to 8 bits, by repeating the high bits.
inline uint8_t Expand5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }

void FillColour4(Picture* p) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t c[4] = {p->rgb[3 * i], p->rgb[3 * i + 1], p->rgb[3 * i + 2], 0};
    std::memcpy(&p->colour4[i], c, 4);
  }
}

// One delivered row in the output's form; out has one byte to spare.
void ToOutput(const Picture& p, const uint8_t* __restrict row, uint8_t* __restrict out) {
  const size_t w = static_cast<size_t>(p.width);
  if (p.pixels == Pixels::kIndices) {
    std::memcpy(out, row, (w * static_cast<size_t>(p.bits) + 7) / 8);
    return;
  }
  switch (p.bits) {
    case 8: {  // indices written out as colours
      // Four-byte stores, each overwriting the spare byte of the one before;
      // the line has one byte to spare after its last pixel.
      for (size_t x = 0; x < w; ++x) std::memcpy(out + 3 * x, &p.colour4[row[x]], 4);
      break;
    }
    case 1: case 4: {
      // Whole bytes first, each holding 8 / bits pixels, then the last one.
      const unsigned bits = static_cast<unsigned>(p.bits), perByte = 8 / bits, mask = (1u << bits) - 1;
      const size_t whole = w / perByte;
      uint8_t* o = out;
      for (size_t i = 0; i < whole; ++i) {
        const unsigned byte = row[i];
        for (unsigned k = perByte; k-- > 0; o += 3) std::memcpy(o, &p.colour4[(byte >> (k * bits)) & mask], 4);
      }
      for (size_t x = whole * perByte; x < w; ++x, o += 3) {
        const unsigned shift = 8 - bits * (static_cast<unsigned>(x % perByte) + 1);
        std::memcpy(o, p.rgb + 3 * ((row[x / perByte] >> shift) & mask), 3);
      }
      break;
    }
    case 16:
      for (size_t x = 0; x < w; ++x) {
        const uint32_t v = row[2 * x] | (uint32_t{row[2 * x + 1]} << 8);
        out[3 * x] = Expand5((v >> 10) & 31);
        out[3 * x + 1] = Expand5((v >> 5) & 31);
        out[3 * x + 2] = Expand5(v & 31);
      }
      break;
    case 24:
      SwapRedBlue(row, w, out);
      break;
    default:
      if (p.pixels == Pixels::kRgba) {
        for (size_t x = 0; x < w; ++x) {
          out[4 * x] = row[4 * x + 2];
          out[4 * x + 1] = row[4 * x + 1];
          out[4 * x + 2] = row[4 * x];
          out[4 * x + 3] = row[4 * x + 3];
        }
      } else {
        for (size_t x = 0; x < w; ++x) {
          out[3 * x] = row[4 * x + 2];
          out[3 * x + 1] = row[4 * x + 1];
          out[3 * x + 2] = row[4 * x];
        }
      }
      break;
  }
}

int32_t PICT_CDECL OnRow(ImageInfo*, BitmapRecord*, const uint8_t* row, uint32_t, int32_t index, int32_t,
                         uintptr_t user) {
  Host& host = *reinterpret_cast<Host*>(user);
  const Picture& p = *host.picture;
  if (host.mode == Host::Mode::kIgnore) return kPictOk;
  if (host.mode == Host::Mode::kAlphaScan) {
    if (index == 0) host.firstAlpha = row[3];
    for (int32_t x = 0; x < p.width; ++x)
      if (row[4 * x + 3] != host.firstAlpha) return kStopAlphaFound;
    return kPictOk;
  }
  // Rows arrive top down; any row the picture lacks stays zero.
  if (host.rowsWritten < index) std::fill(host.line.begin(), host.line.end(), 0);
  while (host.rowsWritten < index) {
    if (!host.sink->Row(host.line.data())) return kStopWriteFailed;
    ++host.rowsWritten;
  }
  ToOutput(p, row, host.line.data());
  if (!host.sink->Row(host.line.data())) return kStopWriteFailed;
  ++host.rowsWritten;
  return kPictOk;
}

// One fltLoad; only row 0 when firstRowOnly. The palette it creates is
// copied into the picture when one is given, and freed.
int32_t Load(const std::string& in, ImageInfo* info, Host* host, Picture* palette, bool firstRowOnly) {
  BitmapRecord bitmap{};
  bitmap.width = info->width;
  bitmap.height = info->height;
  // A depth the filter cannot deliver (a 2-bit map) is for it to report.
  switch (info->bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: bitmap.bitsPerPixel = info->bitsPerPixel; break;
    default: bitmap.bitsPerPixel = 8; break;
  }
  LoadRequest req{};
  req.fileName = in.c_str();
  req.bitmap = &bitmap;
  req.rowCallback = OnRow;
  req.userData = reinterpret_cast<uintptr_t>(host);
  req.readBufferSize = kReadBufferSize;
  req.rowRange = firstRowOnly ? 1 : 0;
  req.rowCount = 1;
  req.info = info;
  const int32_t r = fltLoad(&req);
  if (bitmap.palette != nullptr) {
    if (palette != nullptr) {
      const int32_t n = std::min(krnPaletteCount(bitmap.palette), 256);
      const uint8_t* e = krnPaletteEntries(bitmap.palette);
      for (int32_t i = 0; i < n; ++i) {
        palette->rgb[3 * i] = e[4 * i + 2];
        palette->rgb[3 * i + 1] = e[4 * i + 1];
        palette->rgb[3 * i + 2] = e[4 * i];
      }
      palette->colours = n;
    }
    krnFreePalette(bitmap.palette);
  }
  return r;
}

}  // namespace

ConvertResult ConvertRasterPict(const std::string& in, const std::string& out, Format to,
                                const ConvertOptions&) {
  ImageInfo info;
  if (int32_t r = DescribeFile(in, false, &info); r != kPictOk) return ConvertResult{r, ResultText(r)};
  if (info.width <= 0 || info.height <= 0)
    return ConvertResult{kPictErrUnsupported, "the picture is empty (" + std::to_string(info.width) + " x " +
                                                  std::to_string(info.height) + ")"};
#ifndef PICT_HAVE_PNG
  if (to == Format::kPng)
    return ConvertResult{kPictErrUnsupported, "this build of pict has no PNG support (built without libpng); "
                                              "write .ppm or .pam instead"};
#endif

  Picture picture;
  picture.width = info.width;
  picture.height = info.height;
  picture.bits = info.bitsPerPixel;
  picture.xDpi = info.xResolution;
  picture.yDpi = info.yResolution;
  const bool indexed = picture.bits <= 8;
  if (indexed) {
    for (int i = 0; i < 256; ++i) picture.rgb[3 * i] = picture.rgb[3 * i + 1] = picture.rgb[3 * i + 2] =
        static_cast<uint8_t>(i);  // stands in if the picture brings no palette
    // The palette is set up before the first row arrives, too late for the
    // output header: a load of row 0 alone fetches it first.
    Host fetch;
    fetch.picture = &picture;
    fetch.mode = Host::Mode::kIgnore;
    if (int32_t r = Load(in, &info, &fetch, &picture, true); r != kPictOk) return ConvertResult{r, ResultText(r)};
    picture.pixels = to == Format::kPng ? Pixels::kIndices : Pixels::kRgb;
    FillColour4(&picture);
  } else if (picture.bits == 32 && to != Format::kPpm) {
    // PPM has no alpha to tell. A PNG header must say whether there is alpha before the first row, so
    // a first pass looks at the high-order bytes: only when they vary do
    // they carry alpha (a constant byte is padding, often 0, which would
    // make the picture invisible). The pass stops at the first variation.
    Host scan;
    scan.picture = &picture;
    scan.mode = Host::Mode::kAlphaScan;
    const int32_t r = Load(in, &info, &scan, nullptr, false);
    if (r != kPictOk && r != kStopAlphaFound) return ConvertResult{r, ResultText(r)};
    picture.pixels = r == kStopAlphaFound ? Pixels::kRgba : Pixels::kRgb;
  }

  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (f == nullptr) return ConvertResult{kPictErrOpenWrite, "cannot create '" + out + "'"};
  // Rows go out in large writes rather than one system call per row.
  std::vector<char> outBuffer(size_t{1} << 20);
  std::setvbuf(f, outBuffer.data(), _IOFBF, outBuffer.size());
  std::unique_ptr<RowSink> sink;
#ifdef PICT_HAVE_PNG
  if (to == Format::kPng) sink = std::make_unique<PngSink>(f);
#endif
  if (!sink) sink = std::make_unique<NetpbmSink>(f, to == Format::kPam);

  Host host;
  host.picture = &picture;
  host.sink = sink.get();
  const size_t channels = picture.pixels == Pixels::kRgba ? 4 : 3;
  host.line.assign((picture.pixels == Pixels::kIndices ? (size_t(picture.width) * size_t(picture.bits) + 7) / 8
                                                       : size_t(picture.width) * channels) + 1,
                   0);  // one byte to spare for the 4-byte stores of ToOutput
  ConvertResult result;
  if (!sink->Begin(picture)) {
    result = ConvertResult{kPictErrShortWrite, "cannot write '" + out + "': " + sink->error};
  } else {
    int32_t r = Load(in, &info, &host, nullptr, false);
    if (r == kPictOk) {
      // A picture that ends early leaves its last rows zero.
      std::fill(host.line.begin(), host.line.end(), 0);
      while (r == kPictOk && host.rowsWritten < picture.height) {
        if (!sink->Row(host.line.data())) r = kStopWriteFailed;
        ++host.rowsWritten;
      }
      if (r == kPictOk && !sink->Finish()) r = kStopWriteFailed;
    }
    if (r == kStopWriteFailed) {
      result = ConvertResult{kPictErrShortWrite, "cannot write '" + out + "': " + sink->error};
    } else if (r != kPictOk) {
      result = ConvertResult{r, ResultText(r)};
    }
  }
  sink.reset();
  const bool closed = std::fclose(f) == 0;
  if (result.ok() && !closed) result = ConvertResult{kPictErrShortWrite, "cannot write '" + out + "'"};
  if (!result.ok()) std::remove(out.c_str());
  return result;
}

}  // namespace pict_tool
