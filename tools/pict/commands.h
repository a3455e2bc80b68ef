// The tool's subcommands. Each takes the arguments after its name and
// returns the process exit status: 0 all well, 1 some file failed, 2 usage.
#ifndef PICT_TOOL_COMMANDS_H
#define PICT_TOOL_COMMANDS_H

#include <string>
#include <vector>

namespace pict_tool {

using Args = std::vector<std::string>;

int CmdInfo(const Args& args);
int CmdConvert(const Args& args);
int CmdReport(const Args& args);

}  // namespace pict_tool

#endif
