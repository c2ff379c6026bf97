#pragma once
// The program's start: uninstall clean-up, hand-over to a running copy, the engine check, and the
// main window's message loop. Always ends with exit code 0.

int RunLumenkite(int argc, char* argv[]);
