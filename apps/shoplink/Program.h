#pragma once
// The game program from its command line to its exit code, apart from main() so tests can run it
// as a player would start it. Messages for the person at the terminal go to out and err; 0 means
// every asked thing was done, 1 that something failed, 2 a bad command line.

#include <ostream>
#include <string>
#include <vector>

namespace shoplink {

int runShoplink(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// What a second game on the same data directory says before it gives up.
std::string anotherGameMessage(const std::string& dataDir);

}  // namespace shoplink
