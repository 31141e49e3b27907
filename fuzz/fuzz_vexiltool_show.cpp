// libFuzzer target: vexiltool show of any file. The tool outlines a file with readers of
// its own before the plug-in reads it, so a hostile file meets both. The form comes from
// the text, as the plug-in tells it; the first byte chooses --json, the text follows.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <zev/file.h>

#include "tool.h"

namespace {

const std::string& folder() {
    static const std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vexiltool-fuzzXXXXXX").string();
        return ::mkdtemp(tmpl.data()) ? tmpl : std::string(".");
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) return 0;
    std::string path = folder() + "/in";
    if (zev_writefile(path.c_str(), data + 1, size - 1)) return 0;
    const char* argv[] = {"vexiltool", "show", path.c_str(), "--json"};
    std::ostringstream out, err;
    vexiltool_main(data[0] & 1 ? 4 : 3, argv, out, err);
    ::unlink(path.c_str());
    return 0;
}
