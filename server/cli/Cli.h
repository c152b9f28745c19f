#pragma once
// The shoplink-server program: with no command it serves; the commands work on the database of
// --data-dir directly (safe while a server runs on it).

#include <iosfwd>
#include <string>
#include <vector>

namespace server::cli {

// args without the program name. Exit codes: 0 done, 1 failed, 2 bad usage.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

std::string usage();

}  // namespace server::cli
