// Folders as path ids, the search path and the splitting of pathnames.
//
// Ids are handed out in order from 1 and never reused or forgotten, not even by
// zev_reset, so an id kept anywhere stays valid for the process. The search path is
// rebuilt at each lookup: the document folder (when set), then the default folder,
// which is the working directory until one is set.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <cstring>
#include <filesystem>
#include <limits>
#include <unordered_map>
#include <vector>

#include "file_state.h"
#include "zev/console.h"
#include "zev/host.h"

namespace fs = std::filesystem;

namespace zev::file_detail {
namespace {

// Turns folder names into small numeric ids and back, and finds and splits file names on top of
// them. folder_text brings a name into one spelling, folder_id gives that spelling its number, and
// folder_of and full_name lead from the number back to text; 0 stands for no folder throughout.
// The search state holds ids from this table and decides where plain names are looked up. When
// files are confined, the same two folders also bound what path_frompotentialpathname and
// within_reach accept.
struct folder_table {
    std::vector<std::string> folders{std::string()};  // index 0 unused
    std::unordered_map<std::string, short> ids;
};

folder_table& table() {
    static folder_table t;
    return t;
}

struct search_state {
    short document = 0;
    short fallback = 0;  // the default folder; 0 for the working directory
    bool confined = false;
};

search_state& search() {
    static search_state s;
    return s;
}

// Only the search state is renewed, which also lifts the confinement.
const bool reset_registered = (zev_add_reset_hook([] { search() = search_state{}; }), true);

bool is_folder(const std::string& text) {
    struct stat st;
    return ::stat(text.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Text that does not fit with its terminator gives an empty string, never a shortened path that
// could name another file.
bool copy_out(const std::string& text, char* out) {
    if (text.size() >= static_cast<std::size_t>(max_path_chars)) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// Without a list, every type is accepted.
bool type_listed(t_zev_filetype type, const t_zev_filetype* typelist, short numtypes) {
    if (numtypes <= 0 || !typelist) return true;
    for (short i = 0; i < numtypes; ++i)
        if (typelist[i] == type) return true;
    return false;
}

}  // namespace

// The pointer leads into the vector, so it may dangle once folder_id adds another folder; use it
// before then.
const std::string* folder_of(short path) {
    const folder_table& t = table();
    if (path <= 0 || static_cast<std::size_t>(path) >= t.folders.size()) return nullptr;
    return &t.folders[static_cast<std::size_t>(path)];
}

short folder_id(const std::string& folder) {
    folder_table& t = table();
    auto it = t.ids.find(folder);
    if (it != t.ids.end()) return it->second;
    // The new id is the current size, so the last one handed out is the largest short; after that
    // new folders get 0, while known ones are still found above.
    if (t.folders.size() > static_cast<std::size_t>(std::numeric_limits<short>::max())) return 0;
    auto id = static_cast<short>(t.folders.size());
    t.folders.push_back(folder);
    t.ids.emplace(folder, id);
    return id;
}

// Works on the text alone, apart from making it absolute: "/a/b/../c/" becomes "/a/c", and links
// are not followed. Trailing slashes go so that both spellings of a folder share one id, but "/"
// itself stays.
std::string folder_text(std::string_view folder) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(folder), ec);
    if (ec) return {};
    std::string text = p.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Refusing slashes, "." and ".." keeps a joined name directly inside its folder as far as the text
// goes; a link there may still lead elsewhere.
bool plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::string full_name(short path, std::string_view name) {
    const std::string* folder = folder_of(path);
    if (!folder || !plain_name(name)) return {};
    std::string full = *folder;
    if (full != "/") full += '/';
    full += name;
    return full;
}

bool is_file(const std::string& full) {
    struct stat st;
    return !full.empty() && ::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Asked anew at each call, so the default follows a change of the working directory; a directory
// not seen before gets an id here.
short working_folder() {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) return 0;
    return folder_id(folder_text(cwd.string()));
}

}  // namespace zev::file_detail

using namespace zev::file_detail;

short zev_folder_path(const char* folder) {
    if (!folder || !*folder) return 0;
    std::string text = folder_text(folder);
    if (text.empty() || !is_folder(text)) return 0;
    return folder_id(text);
}

// An unknown id clears the document folder, whereas path_setdefault ignores one and keeps what was
// set.
void zev_set_document_folder(short path) { search().document = folder_of(path) ? path : 0; }

short zev_document_folder() { return search().document; }

short path_getdefault() {
    short set = search().fallback;
    return set ? set : working_folder();
}

void path_setdefault(short path) {
    if (path == 0 || folder_of(path)) search().fallback = path;
}

short path_getstyle(const char* name) {
    if (!name || !std::strchr(name, '/')) return ZEV_PATH_PLAIN;
    return name[0] == '/' ? ZEV_PATH_ABSOLUTE : ZEV_PATH_RELATIVE;
}

// The folder must exist but the file need not, so this also serves names about to be saved.
// "sub/a.txt" splits at 3 into "sub" and "a.txt"; "/a.txt" splits at 0, where the folder is "/"
// and not an empty text. On failure both outputs are left as 0 and "", provided all three pointers
// were given.
t_zev_err path_frompotentialpathname(const char* pathname, short* path, char* filename) {
    if (!pathname || !path || !filename) return ZEV_ERR_GENERIC;
    *path = 0;
    filename[0] = '\0';
    std::string_view text(pathname);
    std::size_t cut = text.rfind('/');
    std::string_view name = cut == std::string_view::npos ? text : text.substr(cut + 1);
    if (!plain_name(name)) return ZEV_ERR_GENERIC;
    short folder = 0;
    if (cut == std::string_view::npos) {
        folder = path_getdefault();
    } else {
        std::string_view dir = cut == 0 ? std::string_view("/") : text.substr(0, cut);
        std::string folder_name = folder_text(dir);
        if (!folder_name.empty() && is_folder(folder_name)) folder = folder_id(folder_name);
    }
    if (!folder || !copy_out(std::string(name), filename)) return ZEV_ERR_GENERIC;
    // Compares ids, so a confined pathname must lie directly in one of the two folders; one in a
    // subfolder is refused here, although within_reach would accept it.
    if (search().confined && folder != search().document && folder != path_getdefault()) {
        filename[0] = '\0';
        return ZEV_ERR_GENERIC;
    }
    *path = folder;
    return ZEV_ERR_NONE;
}

namespace {

std::string real_path(const std::string& text) {
    char buf[PATH_MAX];
    return ::realpath(text.c_str(), buf) ? std::string(buf) : std::string();
}

// Where full leads, links followed, in its real form; for a file not there yet (or a
// link to one), its real folder and the name the last link gives. "" when unknown.
std::string where_it_leads(std::string full) {
    if (std::string real = real_path(full); !real.empty()) return real;
    // readlink fails on anything that is not a link, which ends the walk; the limit stops links
    // that point at each other in a circle.
    for (int hop = 0; hop < 40; ++hop) {
        char target[PATH_MAX];
        ssize_t n = ::readlink(full.c_str(), target, sizeof target);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof target)) break;
        std::string next(target, static_cast<std::size_t>(n));
        std::size_t slash = full.rfind('/');
        // A relative target counts from the folder of the link: "/p/a" pointing to "x/b" leads to
        // "/p/x/b".
        full = next[0] == '/' ? next : full.substr(0, slash == std::string::npos ? 0 : slash + 1) + next;
    }
    std::size_t slash = full.rfind('/');
    std::string folder = real_path(slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash));
    if (folder.empty()) return {};
    return (folder == "/" ? "" : folder) + "/" + full.substr(slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

// Both sides are compared in real form, so a link inside a folder is judged by where it ends.
bool zev::file_detail::within_reach(const std::string& full) {
    if (!search().confined) return true;
    std::string leads = where_it_leads(full);
    if (leads.empty()) return false;
    for (short id : {search().document, path_getdefault()}) {
        const std::string* folder = folder_of(id);
        std::string root = folder ? real_path(*folder) : "";
        // Covers an unset document folder, whose id 0 has no entry, and a folder that no longer
        // resolves.
        if (root.empty()) continue;
        // The closing slash makes the prefix end at a folder boundary: without it "/a/b" would
        // also admit "/a/bc/x".
        if (root != "/") root += '/';
        if (leads.starts_with(root)) return true;
    }
    error("%s: leads out of the patcher's folder and the default folder", full.c_str());
    return false;
}

bool zev_within_reach(short path, const char* name) {
    std::string full = name ? full_name(path, name) : "";
    return !full.empty() && within_reach(full);
}

void zev_confine_files(bool on) { search().confined = on; }
bool zev_files_confined() { return search().confined; }

t_zev_err path_topathname(short path, const char* file, char* name) {
    if (!name) return ZEV_ERR_GENERIC;
    name[0] = '\0';
    const std::string* folder = folder_of(path);
    if (!folder) return ZEV_ERR_GENERIC;
    // With no file name the result is the folder's own path.
    std::string text = (!file || !*file) ? *folder : full_name(path, file);
    if (text.empty()) return ZEV_ERR_GENERIC;
    return copy_out(text, name) ? ZEV_ERR_NONE : ZEV_ERR_GENERIC;
}

// Returns 0 when a file is found and 1 when not; the outputs are written only on success.
short locatefile_extended(const char* name, short* outpath, t_zev_filetype* outtype,
                          const t_zev_filetype* typelist, short numtypes) {
    if (!name || !plain_name(name)) return 1;
    short order[2] = {search().document, path_getdefault()};
    for (int i = 0; i < 2; ++i) {
        short folder = order[i];
        // Skips an unset folder, and the default folder when it is the document folder already
        // searched.
        if (!folder || (i == 1 && folder == order[0])) continue;
        std::string full = full_name(folder, name);
        if (full.empty() || !is_file(full)) continue;
        t_zev_filetype type = file_type(full);
        // A file of an unlisted type does not end the search, so one of the same name in the
        // default folder can still match.
        if (!type_listed(type, typelist, numtypes)) continue;
        if (outpath) *outpath = folder;
        if (outtype) *outtype = type;
        return 0;
    }
    return 1;
}
