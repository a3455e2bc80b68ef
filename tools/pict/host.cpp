#include "host.h"

#include <cstring>

#include "krn_host.h"
#include "pict_result.h"

namespace pict_tool {

int32_t DescribeFile(const std::string& path, bool vector, ImageInfo* info) {
  std::memset(info, 0, sizeof *info);
  const int32_t h = krnOpen(path.c_str(), kKrnFlagsRead, kKrnPermRead);
  if (h < 0) return kPictErrOpenRead;
  InfoRequest req{};
  req.stream = h;
  req.info = info;
  req.vectorMode = vector ? 1 : 0;
  req.vectorSizeOption = 1;
  const int32_t r = fltInfo(&req);
  krnClose(h);
  return r;
}

std::string ResultText(int32_t result) {
  return std::to_string(result) + ": " + PictResultMessage(result);
}

}  // namespace pict_tool
