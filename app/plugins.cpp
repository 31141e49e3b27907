// The plug-ins zev loads; see plugins.h.
#include "plugins.h"

#include <filesystem>
#include <system_error>

#include <zev/host.h>

namespace fs = std::filesystem;

// Turns a fixed list of plug-in names into paths and loads them in list order, stopping at the
// first failure.
const std::vector<std::string>& plugins_default() {
    static const std::vector<std::string> names = {"zevkit.so", "vexilstorage.so"};
    return names;
}

std::string plugins_find(const std::string& name, const std::vector<std::string>& dirs) {
    for (const std::string& dir : dirs) {
        std::error_code ec;
        fs::path candidate = fs::path(dir) / name;
        // The form with ec reports a missing or unreadable folder as false instead of throwing, so
        // the search goes on to the next one.
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return "";
}

std::string plugins_executable_folder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? "" : exe.parent_path().string();
}

bool plugins_load(const std::vector<std::string>& search_first, std::string* why) {
    std::vector<std::string> dirs = search_first;
    std::string own = plugins_executable_folder();
    // Added last, so a plug-in in a --plugin-path folder wins over one beside the executable.
    if (!own.empty()) dirs.push_back(own);
    for (const std::string& name : plugins_default()) {
        std::string path = plugins_find(name, dirs);
        if (path.empty()) {
            *why = "cannot find the plug-in " + name;
            return false;
        }
        std::string fault;
        // A failure here leaves the plug-ins loaded earlier in the loop as they are; nothing is
        // unloaded.
        if (!zev_load_plugin(path, &fault)) {
            *why = "cannot load " + path + ": " + fault;
            return false;
        }
    }
    return true;
}
