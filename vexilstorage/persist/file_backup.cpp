// Backup copies of a preset file about to be overwritten: B(0) = base.bak.EXT is the
// newest, B(k) = base_k.bak.EXT older ones; each write moves every copy one place older
// and the oldest of `backupmode` copies is replaced.
//
// Copies move by rename and the newest is written as a file replacement, so at every
// instant each backup name holds a complete earlier version or nothing. A backup that
// cannot be made is said, and the write does not go on: it would lose the version the
// backup was to keep.
#include <cerrno>
#include <string>

#include "persist/file_types.h"
#include "persist/files.h"

namespace {

// The name up to its last "." (the whole name when it has none, or only one at its start).
std::string base_of(const std::string& name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string backup_name(const std::string& base, long k, bool xml) {
    std::string ext = xml ? ".bak.xml" : ".bak.json";
    return k == 0 ? base + ext : base + "_" + std::to_string(k) + ext;
}

// A copy of the whole of src as the backup name, put in place as one file, whatever
// was at that name (a planted link included) replaced and never written through.
short copy_into(t_zev_filehandle src, short path, const std::string& name, t_zev_filetype type) {
    t_zev_size size = 0;
    if (t_zev_err err = sysfile_geteof(src, &size)) return static_cast<short>(err);
    t_zev_filehandle dst = nullptr;
    if (short err = path_replacesysfile(name.c_str(), path, type, &dst, REPLACE_NAME)) return err;
    if (t_zev_err err = sysfile_spoolcopy(src, dst, size)) {
        sysfile_close(dst);
        return static_cast<short>(err);
    }
    return sysfile_commit(dst);
}

// Moves a backup one place older; a missing one is skipped.
short move_older(short path, const std::string& from, const std::string& to) {
    short err = path_renamefile(from.c_str(), path, to.c_str());
    return err == ENOENT ? 0 : err;
}

bool reported(t_vexilstorage* x, const std::string& name, short err) {
    if (err) object_error(x, "could not make backup %s (%d)", name.c_str(), static_cast<int>(err));
    return err == 0;
}

}  // namespace

bool file_backup(t_vexilstorage* x, t_zev_filehandle fh, short path, const char* name) {
    long n = x->backupmode;
    if (n <= 0) return true;
    std::string base = base_of(name);
    bool xml = x->xmlformat != 0;
    for (long i = n - 2; i >= 0; --i) {
        std::string older = backup_name(base, i + 1, xml);
        if (!reported(x, older, move_older(path, backup_name(base, i, xml), older))) return false;
    }
    std::string newest = backup_name(base, 0, xml);
    return reported(x, newest, copy_into(fh, path, newest, current_type(x)));
}
