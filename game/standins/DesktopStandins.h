#pragma once
// The desktop build's implementations of the SDK and host interfaces: the simulated ad network,
// the analytics and attribution services that record to files, and the desktop host. A program
// (or test) installs them once before it makes its first engine; a real SDK would be installed
// the same way in their place.

void InstallDesktopStandins();
