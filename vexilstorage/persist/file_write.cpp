// Writing a preset file: choosing the file and its format, the backups, and the write
// itself, which never loses the file it replaces.
//
// Both forms are written as one file replacement (path_replacesysfile): the old file
// stays whole until the new one is, a link at the name stays a link to the file it
// leads to, and every failure is said on the console and answered with 0. `writebusy`, shared by every storage object, drops a
// write that starts while another one (its save dialog, say) is in progress.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "frame/journal.h"
#include "frame/symbols.h"
#include "persist/dict.h"
#include "persist/file_name.h"
#include "persist/file_types.h"
#include "persist/files.h"
#include "persist/xml.h"
#include "presets/slotstore.h"
#include "registry/tree.h"

namespace {

bool writebusy = false;

// Holds `writebusy` for the time of one write.
struct busy_scope {
    busy_scope() { writebusy = true; }
    ~busy_scope() { writebusy = false; }
    busy_scope(const busy_scope&) = delete;
    busy_scope& operator=(const busy_scope&) = delete;
};

struct target {
    char name[max_path_chars] = "";
    short path = 0;
    t_zev_filetype type = 0;
};

bool copy_name(char* out, const char* name) {
    return std::snprintf(out, max_path_chars, "%s", name) < static_cast<int>(max_path_chars);
}

void reply(t_vexilstorage* x, t_symbol* name, long result) {
    t_atom av[2];
    atom_setsym(&av[0], name);
    atom_setlong(&av[1], result);
    object_obex_dumpout(x, vsym.write, 2, av);
}

// Step 4: the file a write goes to; false (t.name holding what to report) when none.
bool choose(t_vexilstorage* x, t_symbol* s, t_symbol* requested, target& t) {
    t.type = current_type(x);
    if (s == vsym.writeagain && x->currentfile && x->currentfile != vsym.empty) {
        t.path = x->currentpath;
        return copy_name(t.name, x->currentfile->s_name);
    }
    if (!requested) {
        x->filename = file_name(x, x->filename);
        copy_name(t.name, x->filename->s_name);
        saveas_setselectedtype(t.type);
        if (saveasdialog_extended(t.name, &t.path, &t.type, preset_file_types, 2) == 0) return true;
        copy_name(t.name, "<none>");
        return false;
    }
    if (path_getstyle(requested->s_name) == ZEV_PATH_PLAIN) {
        copy_name(t.name, requested->s_name);
        if (locatefile_extended(t.name, &t.path, &t.type, preset_file_types, 4) != 0) {
            t.path = path_getdefault();
            t.type = current_type(x);
        }
        return true;
    }
    if (path_frompotentialpathname(requested->s_name, &t.path, t.name) == ZEV_ERR_NONE) return true;
    const char* slash = std::strrchr(requested->s_name, '/');
    copy_name(t.name, slash ? slash + 1 : requested->s_name);
    // The host finds no folder of that name (or none it may reach): nothing can be
    // created there, for the reason the system gives a missing folder.
    object_error(x, "could not create file (%d)", ENOENT);
    return false;
}

// False when backups were asked for and could not be made (said by file_backup).
bool backups(t_vexilstorage* x, const target& t) {
    t_zev_fileinfo info;
    if (x->backupmode <= 0 || path_fileinfo(t.name, t.path, &info) != 0) return true;
    t_zev_filehandle fh = nullptr;
    if (short err = path_opensysfile(t.name, t.path, &fh, ZEV_PERM_READ)) {
        object_error(x, "could not make backup of %s (%d)", t.name, err);
        return false;
    }
    bool made = file_backup(x, fh, t.path, t.name);
    sysfile_close(fh);
    return made;
}

enum class replaced { done, not_created, failed };

// Writes the whole of the file, through links, as one file replacement: render hands
// the text to the sink it is given, a piece at a time, and says whether it made it
// whole. The replacement is opened before the backups are made, so that a file we may
// not replace keeps its backups as they were.
replaced replace_file(t_vexilstorage* x, const target& t, const std::function<bool(const t_textsink&)>& render) {
    t_zev_filehandle fh = nullptr;
    if (short err = path_replacesysfile(t.name, t.path, t.type, &fh)) {
        object_error(x, "could not create file (%d)", err);
        return replaced::not_created;
    }
    if (!backups(x, t)) {
        sysfile_close(fh);
        return replaced::failed;
    }
    t_textsink sink = [x, fh](const char* text, std::size_t len) {
        t_zev_size count = len;
        if (t_zev_err err = sysfile_write(fh, &count, text)) {
            object_post(x, "error %ld in sysfile write: tried to write %ld, wrote %ld", static_cast<long>(err),
                        static_cast<long>(len), static_cast<long>(count));
            return false;
        }
        return true;
    };
    if (!render(sink)) {
        sysfile_close(fh);
        return replaced::failed;
    }
    if (short err = sysfile_commit(fh)) {
        object_error(x, "could not replace file (%d)", err);
        return replaced::failed;
    }
    return replaced::done;
}

// An XML write without clients still opens or makes the file, keeping what it holds.
bool touch_file(t_vexilstorage* x, const target& t) {
    t_zev_filehandle fh = nullptr;
    if (path_opensysfile(t.name, t.path, &fh, ZEV_PERM_READWRITE) == 0) {
        sysfile_close(fh);
        return true;
    }
    if (short err = path_createsysfile(t.name, t.path, t.type, &fh)) {
        object_error(x, "could not create file (%d)", err);
        return false;
    }
    sysfile_close(fh);
    return true;
}

enum class outcome { written, nothing, failed, not_created };

bool has_clients(t_vexilstorage* x) {
    t_vexilitem* top = item_top(x);
    return top && top->children;
}

outcome outcome_of(replaced r) {
    if (r == replaced::not_created) return outcome::not_created;
    return r == replaced::done ? outcome::written : outcome::failed;
}

// Without clients a JSON file is not touched. The dictionary's text is the one
// dictionary_write would give, written as the XML text is, so that both forms say why
// a write failed in the same words.
outcome write_json(t_vexilstorage* x, const target& t) {
    if (!has_clients(x)) return backups(x, t) ? outcome::nothing : outcome::failed;
    return outcome_of(replace_file(x, t, [x](const t_textsink& out) {
        long r = presets_tojson_to(x, [&out](std::string_view piece) { return out(piece.data(), piece.size()); });
        if (r == -1) object_error(x, "could not allocate preset dictionary");
        return r == 0;
    }));
}

outcome write_xml(t_vexilstorage* x, const target& t) {
    if (!has_clients(x)) {
        if (!backups(x, t)) return outcome::failed;
        return touch_file(x, t) ? outcome::nothing : outcome::not_created;
    }
    return outcome_of(replace_file(x, t, [x](const t_textsink& out) { return xml_write_to(x, out) == 0; }));
}

void set_type(const target& t) {
    t_zev_fileinfo info;
    if (path_fileinfo(t.name, t.path, &info) != 0) return;
    info.type = t.type;
    path_setfileinfo(t.name, t.path, &info);
}

}  // namespace

void file_write(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    if (writebusy) return;
    busy_scope busy;
    if (s == vsym.writexml) x->xmlformat = 1;
    if (s == vsym.writejson) x->xmlformat = 0;
    t_symbol* requested = nullptr;
    if (ac > 0 && atom_gettype(av) == ZEV_SYM && atom_getsym(av) != vsym.empty)
        requested = file_name(x, atom_getsym(av));
    target t;
    if (!choose(x, s, requested, t)) {
        reply(x, gensym(t.name), 0);
        return;
    }
    x->xmlformat = type_is_xml(t.type) ? 1 : 0;
    t.type = current_type(x);
    x->filename = file_name(x, gensym(t.name));
    copy_name(t.name, x->filename->s_name);

    file_watch(x, x->filename, t.path);
    outcome o = x->xmlformat ? write_xml(x, t) : write_json(x, t);
    if (o != outcome::not_created) {
        set_type(t);
        // A failed write leaves the preset set unsaved, so that closing still offers to save it.
        if (o != outcome::failed) {
            x->unsaved = 0;
            journal_saved(x);
            // The cached dictionary may lack what was stored since it was built.
            x->paramdict.reset();
        }
    }
    // Both file forms number their slots from 1: say so rather than drop slot 0 unseen.
    if (o == outcome::written && slot_isused(x, 0)) object_post(x, "slot 0 is not saved in preset files");
    reply(x, x->filename, o == outcome::written ? 1 : 0);
}
