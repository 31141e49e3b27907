// The zev directives for files and documents:
//
//   :dialog FILE|cancel   answers the next file dialog with FILE (a plain name is in the
//                         default folder) or cancels it
//   :save FILE            writes the top patcher as a patcher document; each object may
//                         first add its entries to its box's saved dictionary
//   :load FILE            closes the top patcher as a user would and loads the patcher
//                         document FILE in its place
//   :tempfolder           a new empty folder becomes the default folder; it goes, with
//                         what was written into it, when zev ends
//   :files                the preset files (.xml, .json) that a plain name reaches, one
//                         "file FOLDER NAME" line each (FOLDER: patcher or default)
//
// A saved document holds what the live boxes keep (document_write.h); it replaces the
// file as every writer of the host does, so a failed save leaves the document it would
// have replaced.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <zev/document.h>
#include <zev/file.h>
#include <zev/patcher.h>
#include <zev/text.h>

#include "document_write.h"
#include "interpreter.h"

namespace {

// Folders made by :tempfolder, removed when the process ends.
struct temp_folders {
    std::vector<std::filesystem::path> made;
    ~temp_folders() {
        std::error_code ec;
        for (const auto& p : made) std::filesystem::remove_all(p, ec);
    }
};
temp_folders& temps() {
    static temp_folders t;
    return t;
}

// A float as the document reader takes it back as a float: the shortest text of the
// 32-bit value, with ".0" when it would otherwise read as an integer.
// A plain file name is in the default folder; anything else is taken as given.
std::string file_pathname(const script_statement& s) {
    const char* name = atom_getsym(&s.words[1])->s_name;
    if (path_getstyle(name) != ZEV_PATH_PLAIN) return name;
    char full[max_path_chars];
    return path_topathname(path_getdefault(), name, full) == ZEV_ERR_NONE ? full : name;
}

bool want_file(zev_interpreter& z, const script_statement& s, const char* usage) {
    if (s.words.size() == 2 && atom_gettype(&s.words[1]) == ZEV_SYM) return true;
    z.problem(s.line, std::string("usage: ") + usage);
    return false;
}

void dialog_directive(zev_interpreter& z, const script_statement& s) {
    if (want_file(z, s, ":dialog FILE|cancel")) dialog_answer_push(atom_getsym(&s.words[1])->s_name);
}

// A document that could not be built whole, or not written whole, leaves the file as
// it was, is said, and makes the run end with status 1.
void save_directive(zev_interpreter& z, const script_statement& s) {
    if (!want_file(z, s, ":save FILE")) return;
    std::string pathname = file_pathname(s);
    std::string text;
    if (!document_write(z.top(), &text)) {
        z.fail(s.line, "could not save " + pathname + ": the document could not be built whole");
        return;
    }
    short path = 0;
    char name[max_path_chars];
    short err = path_frompotentialpathname(pathname.c_str(), &path, name) == ZEV_ERR_NONE
                    ? path_writefile(name, path, 0, text.data(), text.size())
                    : ENOENT;
    if (err) z.fail(s.line, "could not save " + pathname + ": " + zev_file_error_text(err));
}

void load_directive(zev_interpreter& z, const script_statement& s) {
    if (!want_file(z, s, ":load FILE")) return;
    std::string pathname = file_pathname(s);
    short folder_id = 0;
    char name[max_path_chars];
    if (zev_files_confined() && (path_frompotentialpathname(pathname.c_str(), &folder_id, name) != ZEV_ERR_NONE ||
                                 !zev_within_reach(folder_id, name))) {
        z.problem(s.line, pathname + ": not in the patcher's folder or the default folder");
        return;
    }
    std::ifstream file(pathname, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    t_document_patcher doc;
    std::string why;
    if (!file || !document_parse(text.str(), &doc, &why)) {
        z.problem(s.line, pathname + ": " + (why.empty() ? "could not read" : why));
        return;
    }
    jpatcher_close(z.top());
    zev_run_until_idle();
    std::string folder = std::filesystem::path(pathname).parent_path().string();
    zev_set_document_folder(zev_folder_path(folder.empty() ? "." : folder.c_str()));
    t_object* top = document_load(doc);
    if (!top) {
        z.problem(s.line, pathname + ": could not make the patcher");
        top = jpatcher_new(sym_empty(), nullptr, nullptr);
    }
    z.set_top(top);
}

void tempfolder_directive(zev_interpreter& z, const script_statement& s) {
    if (s.words.size() != 1) {
        z.problem(s.line, "usage: :tempfolder");
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "zev-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        z.problem(s.line, "could not make a temporary folder");
        return;
    }
    temps().made.emplace_back(pattern);
    path_setdefault(zev_folder_path(pattern.c_str()));
}

bool preset_file_name(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".xml" || ext == ".json";
}

// The preset files of a folder, by name; none for a folder that cannot be listed.
std::vector<std::string> preset_files(short path) {
    std::vector<std::string> names;
    char folder[max_path_chars];
    if (path == 0 || path_topathname(path, "", folder) != ZEV_ERR_NONE) return names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code kind;
        if (entry.is_regular_file(kind) && preset_file_name(entry.path())) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The patcher's folder first, as a plain name is looked up: a name there hides the
// same name in the default folder, which is listed once when it is the same folder.
void files_directive(zev_interpreter& z, const script_statement& s) {
    if (s.words.size() != 1) {
        z.problem(s.line, "usage: :files");
        return;
    }
    short patcher = zev_document_folder(), fallback = path_getdefault();
    std::vector<std::string> first = preset_files(patcher);
    for (const std::string& name : first) z.out() << "file patcher " << name << '\n';
    if (fallback == patcher) return;
    for (const std::string& name : preset_files(fallback))
        if (!std::binary_search(first.begin(), first.end(), name)) z.out() << "file default " << name << '\n';
}

struct directive {
    const char* name;
    void (*run)(zev_interpreter&, const script_statement&);
};

const directive file_directives[] = {
    {":dialog", dialog_directive},
    {":save", save_directive},
    {":load", load_directive},
    {":tempfolder", tempfolder_directive},
    {":files", files_directive},
};

}  // namespace

std::vector<std::string> directive_files_names() {
    std::vector<std::string> names;
    for (const directive& d : file_directives) names.emplace_back(d.name);
    return names;
}

bool directive_files_run(zev_interpreter& z, const script_statement& s) {
    const char* name = atom_getsym(&s.words[0])->s_name;
    for (const directive& d : file_directives) {
        if (std::strcmp(d.name, name) != 0) continue;
        d.run(z, s);
        return true;
    }
    return false;
}
