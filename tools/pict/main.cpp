// pict: read, describe and convert QuickDraw PICT files.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"

namespace {

const char kUsage[] =
    "usage: pict COMMAND [options] FILE...\n"
    "\n"
    "commands:\n"
    "  info      describe PICT files: size, depth, resolution, compression\n"
    "  convert   convert between PICT and PNG, PPM, PAM or SVG\n"
    "\n"
    "Run 'pict COMMAND --help' for the options of a command.\n";

struct Command {
  const char* name;
  int (*run)(const pict_tool::Args&);
};

const Command kCommands[] = {
    {"info", pict_tool::CmdInfo},
    {"convert", pict_tool::CmdConvert},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  pict_tool::Args args(argv + 2, argv + argc);
  for (const Command& c : kCommands) {
    if (name == c.name) return c.run(args);
  }
  std::fprintf(stderr, "pict: unknown command '%s'\n\n%s", name.c_str(), kUsage);
  return 2;
}
