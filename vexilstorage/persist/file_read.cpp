// Reading a preset file: finding it, telling the two forms apart, and loading it.
//
// The slot store is emptied only once the file is known to be a preset file of either
// form, so a file that cannot be found, opened or recognised leaves it as it was; one
// that cannot be read to its end gives back the set it replaced.
#include <cstdio>
#include <cstring>

#include "frame/changes.h"
#include "frame/journal.h"
#include "frame/symbols.h"
#include "persist/dict.h"
#include "persist/file_name.h"
#include "persist/file_types.h"
#include "persist/files.h"
#include "persist/store_keep.h"
#include "persist/xml.h"
#include "presets/presets.h"
#include "presets/slotstore.h"

void store_empty(t_vexilstorage* x) {
    slotnames_clear(x);
    records_clear_all(x->clienttree.get());
    x->usedslots.clear();
}

namespace {

constexpr t_zev_size header_bytes = 127;

struct file_ref {
    char name[max_path_chars] = "";
    short path = 0;
};

bool copy_name(file_ref& f, const char* name) {
    return std::snprintf(f.name, sizeof f.name, "%s", name) < static_cast<int>(sizeof f.name);
}

bool locate(const char* name, file_ref& f) {
    t_zev_filetype type = 0;
    return copy_name(f, name) && locatefile_extended(f.name, &f.path, &type, preset_file_types, 4) == 0;
}

// A name with a folder part is taken as given; the reply shows its file name.
bool locate_pathname(const char* pathname, file_ref& f) {
    if (path_frompotentialpathname(pathname, &f.path, f.name) != ZEV_ERR_NONE) {
        const char* slash = std::strrchr(pathname, '/');
        copy_name(f, slash ? slash + 1 : pathname);
        return false;
    }
    t_zev_fileinfo info;
    return path_fileinfo(f.name, f.path, &info) == 0;
}

// Finds the file a read names; f.name is the name to report either way. At start-up a
// missing JSON file may stand in XML form under the same name.
bool find(t_vexilstorage* x, t_symbol* arg, file_ref& f) {
    if (path_getstyle(arg->s_name) != ZEV_PATH_PLAIN) return locate_pathname(arg->s_name, f);
    if (locate(arg->s_name, f)) return true;
    if (x->autorestoring && !x->xmlformat) {
        x->xmlformat = 1;
        if (locate(file_name(x, arg)->s_name, f)) return true;
        x->xmlformat = 0;
    }
    copy_name(f, arg->s_name);
    return false;
}

long completed(t_vexilstorage* x) {
    x->currentslot = -1;
    x->interpslot = -1;
    x->unsaved = 0;
    journal_saved(x);
    change_slots(x);
    change_position(x, -1, -1, 0.0);
    notify_slot_modified(x);
    return 1;
}

void take_file(t_vexilstorage* x, const file_ref& f) {
    x->filename = gensym(f.name);
    file_watch(x, x->filename, f.path);
}

// The JSON form; false when the file is not a JSON preset file.
bool read_json(t_vexilstorage* x, const file_ref& f, long* result) {
    t_dictionary* d = nullptr;
    if (dictionary_read(f.name, f.path, &d) != ZEV_ERR_NONE) return false;
    zev::object_ptr<t_dictionary> dict(d);
    if (!presets_isdict(dict.get())) return false;
    take_file(x, f);
    t_storekeep kept(x);
    if (presets_fromdict_take(x, std::move(dict)) == 0) {
        *result = completed(x);
    } else {
        kept.restore();
        *result = 0;
    }
    x->xmlformat = 0;
    return true;
}

struct file_closer {
    void operator()(t_sysfile* fh) const { sysfile_close(fh); }
};
using open_file = std::unique_ptr<t_sysfile, file_closer>;

enum class header { xml_presets, other, unreadable };

header file_header(t_zev_filehandle fh) {
    char head[header_bytes + 1] = {};
    t_zev_size count = header_bytes;
    if (sysfile_read(fh, &count, head) != ZEV_ERR_NONE) return header::unreadable;
    return std::strstr(head, "<?xml") && std::strstr(head, "<vexilstorage") ? header::xml_presets : header::other;
}

long load_xml(t_vexilstorage* x, t_zev_filehandle fh) {
    t_zev_size size = 0;
    sysfile_geteof(fh, &size);
    std::unique_ptr<char, sysmem_block_deleter> buffer(sysmem_newptr(size + 1));
    if (!buffer) {
        object_error(x, "could not allocate buffer for reading file");
        return 0;
    }
    t_zev_size got = size;
    if (t_zev_err err = sysfile_read(fh, &got, buffer.get())) {
        object_error(x, "could not read file (%ld)", static_cast<long>(err));
        return 0;
    }
    buffer.get()[got] = '\0';
    if (xml_parse(x, buffer.get(), got) != 1) return 0;
    // The cached dictionary holds the set before the read.
    x->paramdict.reset();
    return completed(x);
}

long read_xml(t_vexilstorage* x, const file_ref& f) {
    t_zev_filehandle raw = nullptr;
    if (path_opensysfile(f.name, f.path, &raw, ZEV_PERM_READ) != 0) return 0;
    open_file fh(raw);
    // A file that cannot be read is treated like one that cannot be opened.
    header h = file_header(fh.get());
    if (h == header::unreadable) return 0;
    if (h == header::other) {
        object_error(x, "incompatible file type");
        return 0;
    }
    if (sysfile_setpos(fh.get(), ZEV_SEEK_START, 0) != ZEV_ERR_NONE) return 0;
    x->xmlformat = 1;
    take_file(x, f);
    t_storekeep kept(x);
    long result = load_xml(x, fh.get());
    if (!result) kept.restore();
    return result;
}

void reply(t_vexilstorage* x, const char* name, long result) {
    t_atom av[2];
    atom_setsym(&av[0], gensym(name));
    atom_setlong(&av[1], result);
    object_obex_dumpout(x, vsym.read, 2, av);
}

}  // namespace

void file_read(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av) {
    long result = 0;
    file_ref f;
    bool found = false;
    if (s == vsym.readagain && x->currentfile && x->currentfile != vsym.empty) {
        copy_name(f, x->currentfile->s_name);
        f.path = x->currentpath;
        found = true;
    } else if (ac < 1 || atom_gettype(av) != ZEV_SYM) {
        t_zev_filetype type = 0;
        found = open_dialog(f.name, &f.path, &type, preset_file_types, 2) == 0;
        if (!found) copy_name(f, "<none>");
    } else {
        found = find(x, atom_getsym(av), f);
    }
    if (found && !read_json(x, f, &result)) result = read_xml(x, f);
    reply(x, f.name, result);
    x->autorestoring = 0;
}
