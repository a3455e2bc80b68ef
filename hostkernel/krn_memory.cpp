// Memory, bitmap and palette services.
#include <cstdlib>
#include <cstring>
#include <new>

#include "krn_state.h"

struct KrnPalette {
  uint32_t magic;
  int32_t count;
  uint8_t* entries;  // count * 4 bytes
};

namespace {

using krn::State;
using krn::state;

constexpr uint32_t kBlockMagic = 0x4B424C4Bu;    // marks a live block
constexpr uint32_t kFreedMagic = 0xDEADF4EEu;    // marks a freed one
constexpr uint32_t kPaletteMagic = 0x4B50414Cu;
constexpr size_t kHeader = 16;  // keeps the caller's block 16-byte aligned

// Fresh blocks are filled with a pattern so that code relying on zeroed
// memory shows up in tests.
constexpr unsigned char kFreshByte = 0xA5;

}  // namespace

extern "C" {

void* PICT_STDCALL krnAlloc(int32_t count) {
  State& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (krn::takeFault(s, kKrnSvcAlloc)) {
      krn::logCall(s, kKrnSvcAlloc, count, 0, 0, 0, 0, true);
      return nullptr;
    }
  }
  void* user = nullptr;
  if (count >= 0) {
    auto* raw = static_cast<unsigned char*>(std::malloc(kHeader + static_cast<size_t>(count)));
    if (raw != nullptr) {
      const uint32_t magic = kBlockMagic;
      std::memcpy(raw, &magic, sizeof magic);
      user = raw + kHeader;
      std::memset(user, kFreshByte, static_cast<size_t>(count));
    }
  }
  std::lock_guard<std::mutex> g(s.lock);
  if (user != nullptr) ++s.liveBlocks;
  krn::logCall(s, kKrnSvcAlloc, count, 0, 0, 0, reinterpret_cast<intptr_t>(user), false);
  return user;
}

void PICT_STDCALL krnFree(void* block) {
  State& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    krn::takeFault(s, kKrnSvcFree);
    krn::logCall(s, kKrnSvcFree, reinterpret_cast<intptr_t>(block), 0, 0, 0, 0, false);
    if (block == nullptr) return;
  }
  auto* raw = static_cast<unsigned char*>(block) - kHeader;
  uint32_t magic = 0;
  std::memcpy(&magic, raw, sizeof magic);
  if (magic != kBlockMagic) std::abort();  // double free or a block we never gave out
  magic = kFreedMagic;
  std::memcpy(raw, &magic, sizeof magic);
  std::free(raw);
  std::lock_guard<std::mutex> g(s.lock);
  --s.liveBlocks;
}

int32_t PICT_STDCALL krnInitBitmap(BitmapRecord* bitmap, int32_t width, int32_t height,
                                   int32_t bitsPerPixel) {
  State& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    krn::takeFault(s, kKrnSvcInitBitmap);
    krn::logCall(s, kKrnSvcInitBitmap, reinterpret_cast<intptr_t>(bitmap), width, height,
                 bitsPerPixel, bitmap != nullptr ? 1 : 0, false);
  }
  if (bitmap == nullptr) return 0;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bitsPerPixel = bitsPerPixel;
  const int64_t line = (static_cast<int64_t>(width) * bitsPerPixel + 31) / 32 * 4;
  bitmap->hostBytesPerLine = line >= 0 && line <= INT32_MAX ? static_cast<int32_t>(line) : 0;
  bitmap->flags |= 1u;
  return 1;
}

KrnPalette* PICT_STDCALL krnCreatePalette(const uint8_t* entries, int32_t count) {
  State& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (krn::takeFault(s, kKrnSvcCreatePalette)) {
      krn::logCall(s, kKrnSvcCreatePalette, reinterpret_cast<intptr_t>(entries), count, 0, 0,
                   0, true);
      return nullptr;
    }
  }
  KrnPalette* palette = nullptr;
  if (count >= 0 && count <= 65536 && (entries != nullptr || count == 0)) {
    palette = new (std::nothrow) KrnPalette{kPaletteMagic, count, nullptr};
    if (palette != nullptr) {
      palette->entries = new (std::nothrow) uint8_t[static_cast<size_t>(count) * 4 + 1];
      if (palette->entries == nullptr) {
        delete palette;
        palette = nullptr;
      } else if (count > 0) {
        std::memcpy(palette->entries, entries, static_cast<size_t>(count) * 4);
      }
    }
  }
  std::lock_guard<std::mutex> g(s.lock);
  if (palette != nullptr) ++s.livePalettes;
  krn::logCall(s, kKrnSvcCreatePalette, reinterpret_cast<intptr_t>(entries), count, 0, 0,
               reinterpret_cast<intptr_t>(palette), false);
  return palette;
}

int32_t krnPaletteCount(const KrnPalette* palette) {
  return palette != nullptr && palette->magic == kPaletteMagic ? palette->count : 0;
}

const uint8_t* krnPaletteEntries(const KrnPalette* palette) {
  return palette != nullptr && palette->magic == kPaletteMagic ? palette->entries : nullptr;
}

void krnFreePalette(KrnPalette* palette) {
  if (palette == nullptr) return;
  if (palette->magic != kPaletteMagic) std::abort();
  palette->magic = 0;
  delete[] palette->entries;
  delete palette;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  --s.livePalettes;
}

}  // extern "C"
