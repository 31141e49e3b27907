// Backup copies of a preset file about to be overwritten: B(0) = base.bak.EXT is the
// newest, B(k) = base_k.bak.EXT older ones; each write moves every copy one place older
// and the oldest of `backupmode` copies is overwritten. A copy that cannot be made is
// skipped: backups never stop the write itself.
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

// Copies the whole of src, from its position, into a new file name in path.
void copy_into(t_filehandle src, short path, const std::string& name, t_fourcc type) {
    t_ptr_size size = 0;
    if (sysfile_geteof(src, &size) != MAX_ERR_NONE) return;
    t_filehandle dst = nullptr;
    if (path_createsysfile(name.c_str(), path, type, &dst) != 0) return;
    sysfile_spoolcopy(src, dst, size);
    t_ptr_size copied = 0;
    sysfile_getpos(dst, &copied);
    sysfile_seteof(dst, copied);
    sysfile_close(dst);
}

void move_older(short path, const std::string& from, const std::string& to, t_fourcc type) {
    t_filehandle src = nullptr;
    if (path_opensysfile(from.c_str(), path, &src, READ_PERM) != 0) return;
    copy_into(src, path, to, type);
    sysfile_close(src);
}

}  // namespace

void file_backup(t_vexilstorage* x, t_filehandle fh, short path, const char* name) {
    long n = x->backupmode;
    if (n <= 0) return;
    std::string base = base_of(name);
    bool xml = x->xmlformat != 0;
    t_fourcc type = current_type(x);
    for (long i = n - 2; i >= 0; --i)
        move_older(path, backup_name(base, i, xml), backup_name(base, i + 1, xml), type);
    copy_into(fh, path, backup_name(base, 0, xml), type);
    sysfile_setpos(fh, SYSFILE_FROMSTART, 0);
}
