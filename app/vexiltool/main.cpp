// vexiltool: check, show, convert, diff and rename preset files. See tool.h.
#include <iostream>

#include "tool.h"

int main(int argc, char** argv) { return vexiltool_main(argc, argv, std::cout, std::cerr); }
