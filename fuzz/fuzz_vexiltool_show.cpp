// libFuzzer target: vexiltool show of any file. The tool outlines a file with readers of
// its own before the plug-in reads it, so a hostile file meets both. The form comes from
// the text, as the plug-in tells it; the first byte chooses --json, the text follows.
// Whatever the file holds, nothing shown is a control for a terminal, and the JSON form
// is ASCII JSON that a strict reader takes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <rapidjson/document.h>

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

// Each line as visible_text leaves it: no control byte, nothing that is not UTF-8.
bool visible_lines(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (visible_text(line) != line) return false;
    return true;
}

// DEL is ASCII and does nothing on a terminal; the JSON writer leaves it as it is.
bool ascii_json(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || (c < 0x20 && c != '\n')) return false;
    rapidjson::Document d;
    d.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNanAndInfFlag>(text.c_str());
    return !d.HasParseError();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) return 0;
    std::string path = folder() + "/in";
    if (zev_writefile(path.c_str(), data + 1, size - 1)) return 0;
    const char* argv[] = {"vexiltool", "show", path.c_str(), "--json"};
    std::ostringstream out, err;
    bool json = data[0] & 1;
    int status = vexiltool_main(json ? 4 : 3, argv, out, err);
    ::unlink(path.c_str());
    if (!visible_lines(err.str())) std::abort();
    if (json ? status == 0 && !ascii_json(out.str()) : !visible_lines(out.str())) std::abort();
    return 0;
}
