// Other programs used as oracles: ImageMagick's convert and netpbm's
// ppmtopict, found at their Debian paths. Tests skip when they are absent.
#ifndef PICT_PEER_TOOLS_H
#define PICT_PEER_TOOLS_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pict_builder.h"

namespace pict_test {

// The Windows build runs under Wine, which cannot start the build machine's
// programs: there the oracles count as absent.
#if defined(_WIN32)
constexpr bool kCanRunPeers = false;
#else
constexpr bool kCanRunPeers = true;
#endif

// /usr/local/bin may hold a stand-in; the real ImageMagick says so.
inline bool HaveImageMagick() {
  if (!kCanRunPeers) return false;
  FILE* p = popen("/usr/bin/convert -version 2>/dev/null", "r");
  if (p == nullptr) return false;
  char line[256] = {0};
  const bool got = std::fgets(line, sizeof line, p) != nullptr;
  pclose(p);
  return got && std::string(line).find("ImageMagick") != std::string::npos;
}

inline bool HaveProgram(const char* path) { return kCanRunPeers && access(path, X_OK) == 0; }

#define PICT_REQUIRE_IMAGEMAGICK() \
  if (!::pict_test::HaveImageMagick()) GTEST_SKIP() << "ImageMagick (/usr/bin/convert) is absent"

// A fresh path in the test temporary folder, unique to this process.
inline std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "pict-" + std::to_string(getpid()) + "-" + name;
}

// Runs a shell command; true when it exits with 0.
inline bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

// Writes a binary PPM (P6) of width x height red, green, blue bytes.
inline bool WritePpm(const std::string& path, int width, int height, const Bytes& rgb) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace pict_test

#endif
