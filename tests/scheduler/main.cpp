/*
 * Passes the command line to RunGuiTests and returns its result as the exit code.
 */
#include "GuiTestMain.h"

int main(int argc, char** argv) { return RunGuiTests(argc, argv); }
