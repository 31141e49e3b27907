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
//
// A saved document holds what the live boxes keep: class, scripting name, creation
// atoms, value, saved dictionary, parameter state and inner patchers. An object that
// takes part in the parameter system keeps its value through it, not as "value".
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <zev/attr.h>
#include <zev/dict.h>
#include <zev/document.h>
#include <zev/file.h>
#include <zev/param.h>
#include <zev/patcher.h>
#include <zev/raii.h>
#include <zev/text.h>

#include "interpreter.h"

namespace {

using json_writer = rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                      rapidjson::CrtAllocator, rapidjson::kWriteNanAndInfFlag>;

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
void write_float(json_writer& w, float f) {
    if (std::isnan(f)) {
        w.RawValue("NaN", 3, rapidjson::kNumberType);
        return;
    }
    if (std::isinf(f)) {
        w.RawValue(f > 0 ? "Infinity" : "-Infinity", f > 0 ? 8 : 9, rapidjson::kNumberType);
        return;
    }
    char text[48];
    auto r = std::to_chars(text, text + sizeof text - 2, f);
    std::size_t n = static_cast<std::size_t>(r.ptr - text);
    if (!std::memchr(text, '.', n) && !std::memchr(text, 'e', n)) {
        text[n++] = '.';
        text[n++] = '0';
    }
    w.RawValue(text, n, rapidjson::kNumberType);
}

void write_atoms(json_writer& w, long ac, const t_atom* av) {
    w.StartArray();
    for (long i = 0; i < ac; ++i) {
        switch (atom_gettype(av + i)) {
            case A_LONG: w.Int(atom_getlong(av + i)); break;
            case A_FLOAT: write_float(w, atom_getfloat(av + i)); break;
            case A_SYM: w.String(atom_getsym(av + i)->s_name); break;
            default: w.Null(); break;
        }
    }
    w.EndArray();
}

void write_dictionary(json_writer& w, const char* key, const t_dictionary* d) {
    std::string text = dictionary_tojson(d);
    w.Key(key);
    w.RawValue(text.c_str(), text.size(), rapidjson::kObjectType);
}

void write_patcher(json_writer& w, t_object* patcher);

// The box's saved dictionary with what its object adds to it.
void write_saved(json_writer& w, t_object* box, t_object* o) {
    static t_symbol* append = gensym("appendtodictionary");
    const t_dictionary* kept = jbox_get_saveddict(box);
    zev::object_ptr<t_dictionary> d(kept ? static_cast<t_dictionary*>(object_clone(kept)) : dictionary_new());
    if (!d) return;
    if (o && zgetfn(o, append)) object_method(o, append, d.get());
    if (dictionary_getentrycount(d.get()) > 0) write_dictionary(w, "saved", d.get());
}

void write_parameter(json_writer& w, t_object* o) {
    long ac = 0;
    t_atom* av = nullptr;
    object_parameter_getinfo(o, 12, &ac, &av);
    zev::atoms supplied(ac, av);
    bool is_supplied = supplied.size() > 0 && atom_getlong(supplied.data()) != 0;
    bool enabled = object_attr_getlong(o, gensym("parameter_enable")) != 0;
    const t_dictionary* initial = zev_parameter_initial(o);
    if (!enabled && !is_supplied && !initial) return;
    w.Key("parameter");
    w.StartObject();
    w.Key("enable");
    w.Int(enabled ? 1 : 0);
    w.Key("supplied");
    w.Int(is_supplied ? 1 : 0);
    if (initial) write_dictionary(w, "initial", initial);
    w.EndObject();
}

void write_value(json_writer& w, t_object* o) {
    long ac = 0;
    t_atom* av = nullptr;
    if (object_getvalueof(o, &ac, &av) != MAX_ERR_NONE) return;
    zev::atoms value(ac, av);
    w.Key("value");
    write_atoms(w, value.size(), value.data());
}

void write_inner(json_writer& w, t_object* o) {
    long index = 0;
    t_object* first = object_subpatcher(o, &index, nullptr);
    if (!first) return;
    long voices = 1;
    while (object_subpatcher(o, &index, nullptr)) ++voices;
    w.Key("patcher");
    write_patcher(w, first);
    if (voices > 1) {
        w.Key("voices");
        w.Int(voices);
    }
}

void write_box(json_writer& w, t_object* box) {
    t_object* o = jbox_get_object(box);
    w.StartObject();
    w.Key("class");
    w.String(jbox_get_zevclass(box)->s_name);
    if (t_symbol* v = jbox_get_varname(box); v != sym_empty()) {
        w.Key("varname");
        w.String(v->s_name);
    }
    if (std::vector<t_atom> args = jbox_get_args(box); !args.empty()) {
        w.Key("args");
        write_atoms(w, static_cast<long>(args.size()), args.data());
    }
    if (o && !zev_parameter_exists(o)) write_value(w, o);
    write_saved(w, box, o);
    if (o && zev_parameter_exists(o)) write_parameter(w, o);
    if (o) write_inner(w, o);
    w.EndObject();
}

void write_patcher(json_writer& w, t_object* patcher) {
    w.StartObject();
    if (t_symbol* name = jpatcher_get_name(patcher); name != sym_empty()) {
        w.Key("name");
        w.String(name->s_name);
    }
    if (t_symbol* title = jpatcher_get_title(patcher); title != sym_empty()) {
        w.Key("title");
        w.String(title->s_name);
    }
    w.Key("boxes");
    w.StartArray();
    for (t_object* box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) write_box(w, box);
    w.EndArray();
    w.EndObject();
}

// A plain file name is in the default folder; anything else is taken as given.
std::string file_pathname(const script_statement& s) {
    const char* name = atom_getsym(&s.words[1])->s_name;
    if (path_getstyle(name) != PATH_STYLE_PLAIN) return name;
    char full[max_path_chars];
    return path_topathname(path_getdefault(), name, full) == MAX_ERR_NONE ? full : name;
}

bool want_file(zev_interpreter& z, const script_statement& s, const char* usage) {
    if (s.words.size() == 2 && atom_gettype(&s.words[1]) == A_SYM) return true;
    z.problem(s.line, std::string("usage: ") + usage);
    return false;
}

void dialog_directive(zev_interpreter& z, const script_statement& s) {
    if (want_file(z, s, ":dialog FILE|cancel")) dialog_answer_push(atom_getsym(&s.words[1])->s_name);
}

void save_directive(zev_interpreter& z, const script_statement& s) {
    if (!want_file(z, s, ":save FILE")) return;
    rapidjson::StringBuffer text;
    json_writer w(text);
    w.StartObject();
    w.Key("patcher");
    write_patcher(w, z.top());
    w.EndObject();
    std::string pathname = file_pathname(s);
    // Through a file beside it, so that a failed save leaves the document it replaces.
    std::filesystem::path temp = std::filesystem::path(pathname).parent_path() / path_temporaryname();
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file << text.GetString() << '\n';
    file.close();
    bool written = static_cast<bool>(file);
    std::error_code failed;
    if (written) std::filesystem::rename(temp, pathname, failed);
    if (!written || failed) {
        std::filesystem::remove(temp, failed);
        z.problem(s.line, "could not write " + pathname);
    }
}

void load_directive(zev_interpreter& z, const script_statement& s) {
    if (!want_file(z, s, ":load FILE")) return;
    std::string pathname = file_pathname(s);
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

struct directive {
    const char* name;
    void (*run)(zev_interpreter&, const script_statement&);
};

const directive file_directives[] = {
    {":dialog", dialog_directive},
    {":save", save_directive},
    {":load", load_directive},
    {":tempfolder", tempfolder_directive},
};

}  // namespace

bool directive_files_run(zev_interpreter& z, const script_statement& s) {
    const char* name = atom_getsym(&s.words[0])->s_name;
    for (const directive& d : file_directives) {
        if (std::strcmp(d.name, name) != 0) continue;
        d.run(z, s);
        return true;
    }
    return false;
}
