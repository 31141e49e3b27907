// vexiltool: check, show, convert, diff and rename preset files. See tool.h.
#include <iostream>

#include "tool.h"

int main(int argc, char** argv) {
    // show may print millions of lines; nothing here writes through stdio.
    std::ios::sync_with_stdio(false);
    return vexiltool_main(argc, argv, std::cout, std::cerr);
}
