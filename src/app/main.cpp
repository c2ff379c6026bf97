// Entry point of Lumenkite Flash Player.
#include "app/startup.h"

int main(int argc, char* argv[]) { return RunLumenkite(argc, argv); }
