// 24-bit rows as the host gives them (blue, green, red per pixel) to the
// red, green and blue planes a direct pixel map stores. Pure: no kernel
// calls.
#ifndef PICT_SPLIT_PLANES_H
#define PICT_SPLIT_PLANES_H

#include <cstdint>

// The ways of splitting: the plain loop, SSE2 unpacks (where the build has
// SSE2), SSSE3 byte shuffles (where the processor has them). All give the
// same bytes; kBest takes the fastest this processor runs.
enum class PictSplitPath { kBest, kPlain, kSse2, kSsse3 };

// Whether the path can run in this build on this processor.
bool PictSplitPathAvailable(PictSplitPath path);

// width pixels from bgr to planes (3 * width bytes: red, green, blue);
// nothing past them is written. The path must be available.
void PictSplitPlanes(const uint8_t* bgr, int32_t width, uint8_t* planes, PictSplitPath path = PictSplitPath::kBest);

#endif
