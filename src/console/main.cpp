// Process entry of brixc.
#include "console/BrixConsole.h"

int main(int argc, char** argv) { return brix::ProgramMain(argc, argv); }
