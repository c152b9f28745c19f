// shoplink: the game program.
#include <iostream>
#include <string>
#include <vector>

#include "apps/shoplink/Program.h"

int main(int argc, char** argv) {
    // Starts past argv[0], so args holds only what follows the program name.
    std::vector<std::string> args(argv + 1, argv + argc);
    return shoplink::runShoplink(args, std::cout, std::cerr);
}
