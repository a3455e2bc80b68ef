#include "pict_raster.h"
#include "pict_result.h"

// Writing lands with the raster writer.
int32_t PictRasterSave(SaveRequest*) { return kPictErrUnsupported; }
