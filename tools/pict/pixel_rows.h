// Small pixel-row helpers shared by the tool's conversions.
#ifndef PICT_TOOL_PIXEL_ROWS_H
#define PICT_TOOL_PIXEL_ROWS_H

#include <cstddef>
#include <cstdint>

namespace pict_tool {

// Three-byte pixels with their first and third bytes exchanged (blue, green,
// red to red, green, blue and back); in and out must not overlap.
inline void SwapRedBlue(const uint8_t* __restrict in, size_t width, uint8_t* __restrict out) {
  for (size_t x = 0; x < width; ++x) {
    out[3 * x] = in[3 * x + 2];
    out[3 * x + 1] = in[3 * x + 1];
    out[3 * x + 2] = in[3 * x];
  }
}

}  // namespace pict_tool

#endif
