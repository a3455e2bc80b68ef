#include "pict_result.h"
#include "pict_vector.h"

// The vector paths land with the vector reader.
int32_t PictVectorInfo(InfoRequest*) { return kPictErrUnsupported; }
int32_t PictVectorLoad(LoadRequest*) { return kPictErrUnsupported; }
