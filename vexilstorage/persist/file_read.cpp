// Reading a preset file: finding it, telling the two forms apart, and loading it.
//
// The slot store is emptied only once the file is known to be a preset file of either
// form, so a file that cannot be found, opened or recognised leaves it as it was; one
// that cannot be read to its end gives back the set it replaced.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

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

struct file_closer {
    void operator()(t_sysfile* fh) const { sysfile_close(fh); }
};
using open_file = std::unique_ptr<t_sysfile, file_closer>;

// A whole file in a block of its size, NUL after its end.
struct file_text {
    std::unique_ptr<char, sysmem_block_deleter> bytes;
    t_zev_size size = 0;
};

// Reads the whole file with one read of the size it has; false, said when it is not
// just a file that could not be opened, when there is no text.
bool read_text(t_vexilstorage* x, const file_ref& f, file_text& text) {
    t_zev_filehandle raw = nullptr;
    if (path_opensysfile(f.name, f.path, &raw, ZEV_PERM_READ) != 0) return false;
    open_file fh(raw);
    t_zev_size size = 0;
    sysfile_geteof(fh.get(), &size);
    text.bytes.reset(sysmem_newptr(size + 1));
    if (!text.bytes) {
        object_error(x, "could not allocate buffer for reading file");
        return false;
    }
    text.size = size;
    if (t_zev_err err = sysfile_read(fh.get(), &text.size, text.bytes.get())) {
        object_error(x, "could not read file (%ld)", static_cast<long>(err));
        return false;
    }
    text.bytes.get()[text.size] = '\0';
    return true;
}

// Whether the text may be a JSON preset file: its top value is an object.
bool may_be_json(const file_text& text) {
    const char* p = text.bytes.get();
    const char* end = p + text.size;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    return p < end && *p == '{';
}

// The JSON form; false when the text is not a JSON preset file. A text that memory ran
// out reading is not known to be one or not: the read ends there, the store unchanged.
bool read_json(t_vexilstorage* x, const file_ref& f, const file_text& text, long* result) {
    if (!may_be_json(text)) return false;
    t_dictionary* d = nullptr;
    t_zev_err err = dictionary_parsejson(std::string_view(text.bytes.get(), text.size), &d);
    if (err == ZEV_ERR_OUT_OF_MEM) {
        object_error(x, "could not allocate memory for reading file");
        *result = 0;
        return true;
    }
    if (err != ZEV_ERR_NONE) return false;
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

bool xml_header(const file_text& text) {
    char head[header_bytes + 1] = {};
    std::memcpy(head, text.bytes.get(), std::min<t_zev_size>(text.size, header_bytes));
    return std::strstr(head, "<?xml") && std::strstr(head, "<vexilstorage");
}

long read_xml(t_vexilstorage* x, const file_ref& f, const file_text& text) {
    if (!xml_header(text)) {
        object_error(x, "incompatible file type");
        return 0;
    }
    x->xmlformat = 1;
    take_file(x, f);
    t_storekeep kept(x);
    if (xml_parse(x, text.bytes.get(), text.size) != 1) {
        kept.restore();
        return 0;
    }
    // The cached dictionary holds the set before the read.
    x->paramdict.reset();
    return completed(x);
}

long read_file(t_vexilstorage* x, const file_ref& f) {
    file_text text;
    if (!read_text(x, f, text)) return 0;
    long result = 0;
    if (read_json(x, f, text, &result)) return result;
    return read_xml(x, f, text);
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
    if (found) result = read_file(x, f);
    reply(x, f.name, result);
    x->autorestoring = 0;
}
