// File type codes: stored by the host per file, else read off the extension.
//
// The stored codes are the host's memory of what it was told, not a property of the
// disk: they last until zev_reset and are forgotten when the host removes the file.
#include <cerrno>
#include <strings.h>
#include <unordered_map>

#include "file_state.h"
#include "zev/host.h"

namespace zev::file_detail {
namespace {

std::unordered_map<std::string, t_zev_filetype>& stored() {
    static std::unordered_map<std::string, t_zev_filetype> codes;
    return codes;
}

const bool reset_registered = (zev_add_reset_hook([] { stored().clear(); }), true);

bool ends_with_nocase(std::string_view name, std::string_view tail) {
    return name.size() > tail.size() &&
           ::strncasecmp(name.data() + name.size() - tail.size(), tail.data(), tail.size()) == 0;
}

}  // namespace

t_zev_filetype extension_type(std::string_view name) {
    if (ends_with_nocase(name, ".json")) return fourcc("JSON");
    if (ends_with_nocase(name, ".xml")) return fourcc("TEXT");
    return 0;
}

t_zev_filetype file_type(const std::string& full) {
    auto it = stored().find(full);
    if (it != stored().end()) return it->second;
    std::size_t cut = full.rfind('/');
    return extension_type(cut == std::string::npos ? full : std::string_view(full).substr(cut + 1));
}

void type_store(const std::string& full, t_zev_filetype type) {
    if (type)
        stored()[full] = type;
    else
        stored().erase(full);
}

void type_forget(const std::string& full) { stored().erase(full); }

void type_move(const std::string& from, const std::string& to) {
    auto it = stored().find(from);
    if (it == stored().end()) {
        stored().erase(to);
        return;
    }
    t_zev_filetype type = it->second;
    stored().erase(it);
    stored()[to] = type;
}

}  // namespace zev::file_detail

using namespace zev::file_detail;

short path_fileinfo(const char* name, short path, t_zev_fileinfo* info) {
    if (!name || !plain_name(name)) return EINVAL;
    std::string full = full_name(path, name);
    if (!is_file(full)) return ENOENT;
    if (info) info->type = file_type(full);
    return 0;
}

short path_setfileinfo(const char* name, short path, const t_zev_fileinfo* info) {
    if (!name || !plain_name(name) || !info) return EINVAL;
    std::string full = full_name(path, name);
    if (!is_file(full)) return ENOENT;
    type_store(full, info->type);
    return 0;
}
