// The reference game server and its operator commands (server/cli/Cli.h).
#include <iostream>
#include <string>
#include <vector>

#include "server/cli/Cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return server::cli::run(args, std::cin, std::cout, std::cerr);
}
