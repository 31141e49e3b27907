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
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "file_state.h"
#include "sysfile.h"
#include "zev/fault.h"
#include "zev/host.h"

t_sysfile::~t_sysfile() {
    if (fd >= 0) ::close(fd);
    if (!temp.empty()) ::unlink(temp.c_str());
}

namespace {

using namespace zev::file_detail;

std::unordered_map<t_sysfile*, std::unique_ptr<t_sysfile>>& handles() {
    static std::unordered_map<t_sysfile*, std::unique_ptr<t_sysfile>> open_files;
    return open_files;
}

const bool reset_registered = (zev_add_reset_hook([] { handles().clear(); }), true);

short open_fd(const std::string& full, int flags, t_zev_filehandle* fh) {
    // Never blocks on a planted FIFO: only regular files are taken.
    int fd = ::open(full.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return static_cast<short>(errno);
    // A folder opens for reading on this system, but it is no file of the host's.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? EISDIR : ZEV_FILE_NOT_REGULAR;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<t_sysfile>();
    file->fd = fd;
    *fh = handle_adopt(std::move(file));
    return 0;
}

int open_flags(short perm) {
    switch (perm) {
    case ZEV_PERM_WRITE: return O_WRONLY;
    case ZEV_PERM_READWRITE: return O_RDWR;
    default: return O_RDONLY;
    }
}

}  // namespace

namespace zev::file_detail {

t_zev_filehandle handle_adopt(std::unique_ptr<t_sysfile> file) {
    t_sysfile* fh = file.get();
    handles().emplace(fh, std::move(file));
    return fh;
}

bool handle_live(t_zev_filehandle fh) { return fh && handles().count(fh); }

short resolve_plain(const char* name, short path, std::string* full) {
    if (!name || !plain_name(name)) return EINVAL;
    *full = full_name(path, name);
    return full->empty() ? ENOENT : 0;
}

}  // namespace zev::file_detail

short path_opensysfile(const char* name, short path, t_zev_filehandle* fh, short perm) {
    if (!fh) return EINVAL;
    *fh = nullptr;
    std::string full;
    if (short err = resolve_plain(name, path, &full)) return err;
    if (!within_reach(full)) return EACCES;
    if (fault_point(fault_kind::file)) return EACCES;
    return open_fd(full, open_flags(perm), fh);
}

short path_createsysfile(const char* name, short path, t_zev_filetype type, t_zev_filehandle* fh) {
    if (!fh) return EINVAL;
    *fh = nullptr;
    std::string full;
    if (short err = resolve_plain(name, path, &full)) return err;
    if (fault_point(fault_kind::file)) return EACCES;
    if (short err = open_fd(full, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, fh)) return err;
    if (type) type_store(full, type);
    return 0;
}

short path_deletefile(const char* name, short path) {
    std::string full;
    if (short err = resolve_plain(name, path, &full)) return err;
    if (fault_point(fault_kind::file)) return EACCES;
    if (::unlink(full.c_str()) != 0) return static_cast<short>(errno);
    type_forget(full);
    return 0;
}

namespace {

// Makes the text of a file durable before it is renamed into place and gives it the
// permissions of the file it replaces; a name that is a link, a FIFO or anything but a
// regular file is moved as it is, never opened through.
short prepare_move(const std::string& from, const struct stat* replaced) {
    int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ELOOP ? 0 : static_cast<short>(errno);
    struct stat st;
    short err = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (replaced) ::fchmod(fd, replaced->st_mode & 07777);
        if (::fsync(fd) != 0) err = static_cast<short>(errno);
    }
    ::close(fd);
    return err;
}

}  // namespace

short path_renamefile(const char* oldname, short path, const char* newname) {
    std::string from, to;
    if (short err = resolve_plain(oldname, path, &from)) return err;
    if (short err = resolve_plain(newname, path, &to)) return err;
    if (fault_point(fault_kind::file)) return EACCES;
    if (from != to) {
        // Replacing a file is writing it: one the user may not write stays. A link at
        // newname is replaced itself, its target left alone.
        struct stat st;
        bool replaces_file = ::lstat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (replaces_file && ::access(to.c_str(), W_OK) != 0) return EACCES;
        if (short err = prepare_move(from, replaces_file ? &st : nullptr)) return err;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) return static_cast<short>(errno);
    if (from != to) {
        zev::file_detail::sync_folder(to);
        type_move(from, to);
    }
    return 0;
}

t_zev_err sysfile_read(t_zev_filehandle fh, t_zev_size* count, void* buf) {
    if (!handle_live(fh) || !count || (!buf && *count)) return EINVAL;
    t_zev_size want = *count;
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
        *count += static_cast<t_zev_size>(n);
    }
    return 0;
}

t_zev_err sysfile_write(t_zev_filehandle fh, t_zev_size* count, const void* buf) {
    if (!handle_live(fh) || !count || (!buf && *count)) return EINVAL;
    t_zev_size want = *count;
    *count = 0;
    if (fault_point(fault_kind::file)) {
        // A disk that fills up takes part of a write before it refuses the rest.
        if (fault_armed_effect(fault_kind::file) == fault_effect::partial && want > 1) {
            ssize_t n = ::write(fh->fd, buf, want / 2);
            if (n > 0) *count = static_cast<t_zev_size>(n);
        }
        return ENOSPC;
    }
    const auto* at = static_cast<const char*>(buf);
    while (*count < want) {
        ssize_t n = ::write(fh->fd, at + *count, want - *count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        *count += static_cast<t_zev_size>(n);
    }
    return 0;
}

t_zev_err sysfile_getpos(t_zev_filehandle fh, t_zev_size* pos) {
    if (!handle_live(fh) || !pos) return EINVAL;
    off_t at = ::lseek(fh->fd, 0, SEEK_CUR);
    if (at < 0) return errno;
    *pos = static_cast<t_zev_size>(at);
    return 0;
}

t_zev_err sysfile_setpos(t_zev_filehandle fh, e_zev_seek mode, std::int64_t offset) {
    if (!handle_live(fh)) return EINVAL;
    int whence = mode == ZEV_SEEK_START ? SEEK_SET : mode == ZEV_SEEK_END ? SEEK_END : SEEK_CUR;
    if (::lseek(fh->fd, static_cast<off_t>(offset), whence) < 0) return errno;
    return 0;
}

t_zev_err sysfile_geteof(t_zev_filehandle fh, t_zev_size* size) {
    if (!handle_live(fh) || !size) return EINVAL;
    struct stat st;
    if (::fstat(fh->fd, &st) != 0) return errno;
    *size = static_cast<t_zev_size>(st.st_size);
    return 0;
}

t_zev_err sysfile_seteof(t_zev_filehandle fh, t_zev_size size) {
    if (!handle_live(fh)) return EINVAL;
    if (fault_point(fault_kind::file)) return ENOSPC;
    if (::ftruncate(fh->fd, static_cast<off_t>(size)) != 0) return errno;
    return 0;
}

t_zev_err sysfile_spoolcopy(t_zev_filehandle src, t_zev_filehandle dst, t_zev_size size) {
    if (!handle_live(src) || !handle_live(dst)) return EINVAL;
    char chunk[65536];
    while (size > 0) {
        t_zev_size n = size < sizeof chunk ? size : sizeof chunk;
        if (t_zev_err err = sysfile_read(src, &n, chunk)) return err;
        if (n == 0) return 0;  // src ended first
        t_zev_size written = n;
        if (t_zev_err err = sysfile_write(dst, &written, chunk)) return err;
        size -= n;
    }
    return 0;
}

t_zev_err sysfile_close(t_zev_filehandle fh) {
    if (!fh) return 0;
    if (!handles().erase(fh)) return EINVAL;
    return 0;
}

long sysfile_open_count() { return static_cast<long>(handles().size()); }

std::string zev_file_error_text(short err) {
    if (err == ZEV_FILE_NOT_REGULAR) return "not a regular file";
    return std::strerror(err);
}
