// zev: the headless host. See options.h for the command line and session.h for a run.
#include <iostream>

#include "options.h"
#include "serve/serve.h"
#include "session.h"

int main(int argc, char** argv) {
    zev_options options;
    std::string error;
    if (!options_parse(argc, argv, &options, &error)) {
        std::cerr << "zev: " << error << '\n' << options_usage();
        return 2;
    }
    if (options.help) {
        std::cout << options_usage();
        return 0;
    }
    if (options.serving || options.osc_on) return serve_session(options, std::cout, std::cerr);
    return zev_session(options, std::cin, std::cout, std::cerr);
}
