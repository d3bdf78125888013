/*
 * Entry point of the velto tool: it dispatches on the first argument to version, eval or run,
 * passing the remaining arguments on, and prints the combined usage with status 2 for a missing or
 * unknown subcommand.
 */
#include "Core/Engine/Log/VLLogLevels.h"
#include "Platform/Foundation/VLHeapSettings.h"
#include "Tools/velto/VLEvalCommand.h"
#include "Tools/velto/VLRunCommand.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: velto version\n       %s\n       %s\n", VLEvalCommand::usage,
                 VLRunCommand::usage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Before any thread starts: a widget's frames free what the next ones need again.
    VLHeapSettings::keepFreedMemoryForReuse();
    // Set before dispatching, so every subcommand's logging honours the environment's level.
    VLLogSetLevelFromEnvironment();
    if (argc < 2)
        return usage();
    if (std::strcmp(argv[1], "version") == 0) {
        std::printf("velto 0.1\n");
        return 0;
    }
    if (std::strcmp(argv[1], "eval") == 0)
        return VLEvalCommand::run(std::vector<std::string>(argv + 2, argv + argc));
    if (std::strcmp(argv[1], "run") == 0)
        return VLRunCommand::run(std::vector<std::string>(argv + 2, argv + argc));
    return usage();
}
