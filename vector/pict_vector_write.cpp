#include "pict_result.h"
#include "pict_vector.h"

// Vector writing lands with the vector writer.
int32_t PictVectorWrite(VectorDrawing*, const char*) { return kPictErrUnsupported; }
