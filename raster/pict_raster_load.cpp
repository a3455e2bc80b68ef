#include "pict_raster.h"
#include "pict_result.h"

// Decoding lands with the raster decoder.
int32_t PictRasterLoad(LoadRequest*) { return kPictErrUnsupported; }
