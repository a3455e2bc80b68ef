#include "convert.h"

namespace pict_tool {

// This direction lands with its own change.
ConvertResult ConvertVectorPict(const std::string&, const std::string&, const ConvertOptions&) { return ConvertResult{-9, "this conversion is not available yet"}; }

}  // namespace pict_tool
