// The tool acts as the filter's host: it opens files through the kernel,
// fills the request records and calls the entry points.
#ifndef PICT_TOOL_HOST_H
#define PICT_TOOL_HOST_H

#include <cstdint>
#include <string>

#include "pict_records.h"

namespace pict_tool {

// fltInfo on a file, raster or vector description. The info is zeroed first.
int32_t DescribeFile(const std::string& path, bool vector, ImageInfo* info);

// Text for a result code, e.g. "-12: QuickTime-compressed picture, not supported".
std::string ResultText(int32_t result);

}  // namespace pict_tool

#endif
