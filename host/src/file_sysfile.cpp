// Open files over POSIX descriptors, and the operations that make, remove and rename
// files in a folder.
//
// The host owns every handle until sysfile_close; zev_reset closes what is left, so a
// test that forgets one cannot disturb the next (sysfile_open_count shows the leak).
// Each fault point is checked before the system is asked, so a fault touches nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "file_state.h"
#include "zev/fault.h"
#include "zev/host.h"

struct t_sysfile {
    int fd = -1;
    ~t_sysfile() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

using namespace zev::file_detail;

std::unordered_map<t_sysfile*, std::unique_ptr<t_sysfile>>& handles() {
    static std::unordered_map<t_sysfile*, std::unique_ptr<t_sysfile>> open_files;
    return open_files;
}

const bool reset_registered = (zev_add_reset_hook([] { handles().clear(); }), true);

bool live(t_filehandle fh) { return fh && handles().count(fh); }

short open_fd(const std::string& full, int flags, t_filehandle* fh) {
    int fd = ::open(full.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return static_cast<short>(errno);
    // A folder opens for reading on this system, but it is no file of the host's.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    auto file = std::make_unique<t_sysfile>();
    file->fd = fd;
    *fh = file.get();
    handles().emplace(file.get(), std::move(file));
    return 0;
}

int open_flags(short perm) {
    switch (perm) {
    case WRITE_PERM: return O_WRONLY;
    case READ_WRITE_PERM: return O_RDWR;
    default: return O_RDONLY;
    }
}

// The full name of a plain name in a known folder, or the error to answer.
short resolve(const char* name, short path, std::string* full) {
    if (!name || !plain_name(name)) return EINVAL;
    *full = full_name(path, name);
    return full->empty() ? ENOENT : 0;
}

}  // namespace

short path_opensysfile(const char* name, short path, t_filehandle* fh, short perm) {
    if (!fh) return EINVAL;
    *fh = nullptr;
    std::string full;
    if (short err = resolve(name, path, &full)) return err;
    if (fault_point(fault_kind::file)) return EACCES;
    return open_fd(full, open_flags(perm), fh);
}

short path_createsysfile(const char* name, short path, t_fourcc type, t_filehandle* fh) {
    if (!fh) return EINVAL;
    *fh = nullptr;
    std::string full;
    if (short err = resolve(name, path, &full)) return err;
    if (fault_point(fault_kind::file)) return EACCES;
    if (short err = open_fd(full, O_RDWR | O_CREAT | O_TRUNC, fh)) return err;
    if (type) type_store(full, type);
    return 0;
}

short path_deletefile(const char* name, short path) {
    std::string full;
    if (short err = resolve(name, path, &full)) return err;
    if (fault_point(fault_kind::file)) return EACCES;
    if (::unlink(full.c_str()) != 0) return static_cast<short>(errno);
    type_forget(full);
    return 0;
}

namespace {

// Makes the text of a file durable before it is renamed into place.
short flush_to_disk(const std::string& name) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return static_cast<short>(errno);
    short err = ::fsync(fd) == 0 ? 0 : static_cast<short>(errno);
    ::close(fd);
    return err;
}

}  // namespace

short path_renamefile(const char* oldname, short path, const char* newname) {
    std::string from, to;
    if (short err = resolve(oldname, path, &from)) return err;
    if (short err = resolve(newname, path, &to)) return err;
    if (fault_point(fault_kind::file)) return EACCES;
    if (from != to) {
        struct stat st;
        if (::stat(to.c_str(), &st) == 0) {
            // Replacing a file is writing it: one the user may not write stays.
            if (::access(to.c_str(), W_OK) != 0) return EACCES;
            ::chmod(from.c_str(), st.st_mode & 07777);
        }
        if (short err = flush_to_disk(from)) return err;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) return static_cast<short>(errno);
    if (from != to) type_move(from, to);
    return 0;
}

std::string path_temporaryname() {
    static unsigned long serial = 0;
    return ".zev-" + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(++serial) + ".tmp";
}

t_max_err sysfile_read(t_filehandle fh, t_ptr_size* count, void* buf) {
    if (!live(fh) || !count || (!buf && *count)) return EINVAL;
    t_ptr_size want = *count;
    *count = 0;
    if (fault_point(fault_kind::file)) return EIO;
    auto* at = static_cast<char*>(buf);
    while (*count < want) {
        ssize_t n = ::read(fh->fd, at + *count, want - *count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *count = 0;
            return errno;
        }
        if (n == 0) break;
        *count += static_cast<t_ptr_size>(n);
    }
    return 0;
}

t_max_err sysfile_write(t_filehandle fh, t_ptr_size* count, const void* buf) {
    if (!live(fh) || !count || (!buf && *count)) return EINVAL;
    t_ptr_size want = *count;
    *count = 0;
    if (fault_point(fault_kind::file)) return ENOSPC;
    const auto* at = static_cast<const char*>(buf);
    while (*count < want) {
        ssize_t n = ::write(fh->fd, at + *count, want - *count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        *count += static_cast<t_ptr_size>(n);
    }
    return 0;
}

t_max_err sysfile_getpos(t_filehandle fh, t_ptr_size* pos) {
    if (!live(fh) || !pos) return EINVAL;
    off_t at = ::lseek(fh->fd, 0, SEEK_CUR);
    if (at < 0) return errno;
    *pos = static_cast<t_ptr_size>(at);
    return 0;
}

t_max_err sysfile_setpos(t_filehandle fh, t_sysfile_pos_mode mode, std::int64_t offset) {
    if (!live(fh)) return EINVAL;
    int whence = mode == SYSFILE_FROMSTART ? SEEK_SET : mode == SYSFILE_FROMLEOF ? SEEK_END : SEEK_CUR;
    if (::lseek(fh->fd, static_cast<off_t>(offset), whence) < 0) return errno;
    return 0;
}

t_max_err sysfile_geteof(t_filehandle fh, t_ptr_size* size) {
    if (!live(fh) || !size) return EINVAL;
    struct stat st;
    if (::fstat(fh->fd, &st) != 0) return errno;
    *size = static_cast<t_ptr_size>(st.st_size);
    return 0;
}

t_max_err sysfile_seteof(t_filehandle fh, t_ptr_size size) {
    if (!live(fh)) return EINVAL;
    if (fault_point(fault_kind::file)) return ENOSPC;
    if (::ftruncate(fh->fd, static_cast<off_t>(size)) != 0) return errno;
    return 0;
}

t_max_err sysfile_spoolcopy(t_filehandle src, t_filehandle dst, t_ptr_size size) {
    if (!live(src) || !live(dst)) return EINVAL;
    char chunk[65536];
    while (size > 0) {
        t_ptr_size n = size < sizeof chunk ? size : sizeof chunk;
        if (t_max_err err = sysfile_read(src, &n, chunk)) return err;
        if (n == 0) return 0;  // src ended first
        t_ptr_size written = n;
        if (t_max_err err = sysfile_write(dst, &written, chunk)) return err;
        size -= n;
    }
    return 0;
}

t_max_err sysfile_close(t_filehandle fh) {
    if (!fh) return 0;
    if (!handles().erase(fh)) return EINVAL;
    return 0;
}

long sysfile_open_count() { return static_cast<long>(handles().size()); }
