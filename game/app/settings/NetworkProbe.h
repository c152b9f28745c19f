#pragma once
// Whether the device can reach a network. On the desktop that is a route through any interface
// but the loopback one ("/proc/net/route"). The setting "network.offline" = true answers "no
// network" whatever the machine has (tests and demos); "network.routeFile" reads another table.

#include <string_view>

namespace NetworkProbe {
// The kernel's route table text: a header line, then one line per route whose first column is
// the interface. Lines with fewer columns than the header needs are ignored.
bool HasNonLoopbackRoute(std::string_view routeTable);
bool IsReachable();
}  // namespace NetworkProbe
