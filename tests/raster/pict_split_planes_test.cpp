// Splitting 24-bit rows into planes: every path this build and processor
// run gives the bytes of the plain rule, at every width, and writes
// nothing past the planes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pict_split_planes.h"

namespace {

TEST(SplitPlanes, EveryPathMatchesThePlainRule) {
  std::mt19937 rng(29);
  std::vector<int32_t> widths;
  for (int32_t w = 1; w <= 40; ++w) widths.push_back(w);
  for (int32_t w : {47, 48, 49, 63, 64, 65, 1000, 4095}) widths.push_back(w);
  int paths = 0;
  for (PictSplitPath path : {PictSplitPath::kBest, PictSplitPath::kPlain, PictSplitPath::kSse2, PictSplitPath::kSsse3}) {
    if (!PictSplitPathAvailable(path)) continue;
    ++paths;
    for (int32_t width : widths) {
      std::vector<uint8_t> bgr(3 * static_cast<size_t>(width)), planes(bgr.size() + 32, 0xCC);
      for (auto& b : bgr) b = static_cast<uint8_t>(rng());
      PictSplitPlanes(bgr.data(), width, planes.data(), path);
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = bgr.data() + 3 * x;
        ASSERT_EQ(planes[x], p[2]) << "path " << static_cast<int>(path) << ", width " << width << ", red " << x;
        ASSERT_EQ(planes[width + x], p[1]) << "path " << static_cast<int>(path) << ", width " << width << ", green " << x;
        ASSERT_EQ(planes[2 * width + x], p[0]) << "path " << static_cast<int>(path) << ", width " << width << ", blue " << x;
      }
      for (size_t i = bgr.size(); i < planes.size(); ++i) ASSERT_EQ(planes[i], 0xCC) << "width " << width;
    }
  }
  EXPECT_GE(paths, 2);  // the chosen path and the plain one at least
}

}  // namespace
