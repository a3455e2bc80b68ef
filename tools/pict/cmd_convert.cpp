// pict convert IN OUT: one file, direction by the file names.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands.h"
#include "convert.h"

namespace pict_tool {

namespace {

const char kConvertUsage[] =
    "usage: pict convert [options] IN OUT\n"
    "\n"
    "Converts by the file names: PICT to PNG, PPM, PAM (raster) or SVG (drawing);\n"
    "PNG, PPM or PAM to PICT; PICT to PICT with --vector.\n"
    "\n"
    "  --depth N   bits per pixel of a PICT written from an image: 1, 4, 8 or 24\n"
    "  --vector    PICT to PICT through the vector drawing\n";

}  // namespace

int CmdConvert(const Args& args) {
  ConvertOptions options;
  Args files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kConvertUsage, stdout);
      return 0;
    } else if (a == "--vector") {
      options.vector = true;
    } else if (a == "--depth" && i + 1 < args.size()) {
      options.depth = std::atoi(args[++i].c_str());
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "pict convert: unknown option '%s'\n\n%s", a.c_str(), kConvertUsage);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    std::fputs(kConvertUsage, stderr);
    return 2;
  }
  const ConvertResult r = ConvertFile(files[0], files[1], options);
  if (!r.ok()) {
    std::fprintf(stderr, "pict convert: %s: %s\n", files[0].c_str(), r.message.c_str());
    return 1;
  }
  return 0;
}

}  // namespace pict_tool
