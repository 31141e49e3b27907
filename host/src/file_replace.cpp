// Replacing a file as a whole: the one way the host, the plug-ins and zev put a new
// version of a file in place.
//
// The new text goes to a file of its own in the destination's folder: an anonymous one
// (O_TMPFILE), which is given a name only once it is complete, or where the file system
// has none, one created under an unpredictable name with O_EXCL | O_NOFOLLOW, so that
// no name planted in the folder, link or not, is ever opened. Committing syncs it,
// renames it over the destination and syncs the folder. Until the rename the
// destination is untouched; after it the new version is whole; a crash at any point
// leaves one or the other (and, at worst, a temporary file of ours beside it). An
// existing destination must be writable by us and keeps its permissions.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "file_state.h"
#include "sysfile.h"
#include "zev/fault.h"

namespace {

using namespace zev::file_detail;

constexpr int max_links = 40;     // as the system's own limit on links followed in a row
constexpr int max_attempts = 64;  // fresh names tried before a full folder is believed

// Names a test asked to know in advance (path_temporaryseed); else unpredictable ones.
struct name_source {
    bool seeded = false;
    std::mt19937_64 gen;
};
name_source& names() {
    static name_source n;
    return n;
}

std::uint64_t random_bits() {
    if (names().seeded) return names().gen();
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) == static_cast<ssize_t>(sizeof bits)) return bits;
    static std::random_device device;
    return (std::uint64_t(device()) << 32) ^ device();
}

std::string folder_part(const std::string& full) {
    std::size_t slash = full.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : full.substr(0, slash);
}

// The file a name leads to through symbolic links: itself when it is none or missing.
short follow_links(std::string full, std::string* out) {
    for (int hop = 0; hop < max_links; ++hop) {
        char target[PATH_MAX];
        ssize_t n = ::readlink(full.c_str(), target, sizeof target);
        if (n < 0) {
            *out = full;
            return errno == EINVAL || errno == ENOENT ? 0 : static_cast<short>(errno);
        }
        if (n == 0 || n == static_cast<ssize_t>(sizeof target)) return ENAMETOOLONG;
        std::string next(target, static_cast<std::size_t>(n));
        full = next[0] == '/' ? next : folder_part(full) + "/" + next;
    }
    return ELOOP;
}

mode_t creation_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool anonymous_files = true;

// An anonymous file in folder; EOPNOTSUPP where the system cannot make or later name one.
short open_anonymous(const std::string& folder, mode_t mode, int* fd) {
#ifdef O_TMPFILE
    if (!anonymous_files || ::access("/proc/self/fd", X_OK) != 0) return EOPNOTSUPP;
    *fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (*fd >= 0) return 0;
    return errno == EISDIR || errno == EINVAL ? EOPNOTSUPP : static_cast<short>(errno);
#else
    return EOPNOTSUPP;
#endif
}

// Runs make(candidate) for fresh names in folder until one is taken; a name already
// there, whatever it is, is passed over.
template <class F>
short with_fresh_name(const std::string& folder, std::string* name, F make) {
    for (int attempt = 0; attempt < max_attempts; ++attempt) {
        std::string candidate = folder + "/" + path_temporaryname();
        if (make(candidate)) {
            *name = candidate;
            return 0;
        }
        if (errno != EEXIST) return static_cast<short>(errno);
    }
    return EEXIST;
}

short create_named(const std::string& folder, mode_t mode, int* fd, std::string* name) {
    return with_fresh_name(folder, name, [&](const std::string& candidate) {
        *fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        return *fd >= 0;
    });
}

// Names the anonymous file of fh, so that it can be renamed into place.
short name_anonymous(t_sysfile* fh) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fh->fd);
    return with_fresh_name(folder_part(fh->dest), &fh->temp, [&](const std::string& candidate) {
        return ::linkat(AT_FDCWD, self, AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
}

// The destination and the mode its new version gets; an error for one we may not replace.
short destination(const std::string& full, bool through_links, std::string* dest, mode_t* mode) {
    *dest = full;
    if (through_links)
        if (short err = follow_links(full, dest)) return err;
    *mode = creation_mode();
    struct stat st;
    if (::lstat(dest->c_str(), &st) != 0) return errno == ENOENT ? 0 : static_cast<short>(errno);
    if (S_ISLNK(st.st_mode)) return 0;  // a link replaced as a name: it never leads our write
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // Renaming over a FIFO or a device would unlink it, not write to it.
    if (!S_ISREG(st.st_mode)) return ZEV_FILE_NOT_REGULAR;
    if (::access(dest->c_str(), W_OK) != 0) return EACCES;
    *mode = st.st_mode & 07777;
    return 0;
}

short commit(t_sysfile* fh) {
    if (fault_point(fault_kind::file)) return EIO;
    if (::fsync(fh->fd) != 0) return static_cast<short>(errno);
    if (fh->temp.empty())
        if (short err = name_anonymous(fh)) return err;
    if (fault_point(fault_kind::file)) return EACCES;
    if (::rename(fh->temp.c_str(), fh->dest.c_str()) != 0) return static_cast<short>(errno);
    fh->temp.clear();  // it is the destination now
    sync_folder(fh->dest);
    if (fh->type) type_store(fh->typed, fh->type);
    return 0;
}

}  // namespace

void zev::file_detail::replace_anonymously(bool on) { anonymous_files = on; }

void zev::file_detail::sync_folder(const std::string& full) {
    int fd = ::open(folder_part(full).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string path_temporaryname() {
    char name[32];
    std::snprintf(name, sizeof name, ".zev-%016llx.tmp", static_cast<unsigned long long>(random_bits()));
    return name;
}

void path_temporaryseed(unsigned long seed) {
    names().seeded = seed != 0;
    names().gen.seed(seed);
}

short path_replacesysfile(const char* name, short path, t_zev_filetype type, t_zev_filehandle* fh, short how) {
    if (!fh) return EINVAL;
    *fh = nullptr;
    std::string full;
    if (short err = resolve_plain(name, path, &full)) return err;
    // A name replaced as a name never leads the write elsewhere.
    if (how == REPLACE_THROUGH_LINKS && !within_reach(full)) return EACCES;
    if (fault_point(fault_kind::file)) return EACCES;
    auto file = std::make_unique<t_sysfile>();
    mode_t mode = 0;
    if (short err = destination(full, how == REPLACE_THROUGH_LINKS, &file->dest, &mode)) return err;
    std::string folder = folder_part(file->dest);
    short err = open_anonymous(folder, mode, &file->fd);
    if (err == EOPNOTSUPP) err = create_named(folder, mode, &file->fd, &file->temp);
    if (err) return err;
    ::fchmod(file->fd, mode);  // the kept mode whole, whatever the umask
    file->typed = full;
    file->type = type;
    *fh = handle_adopt(std::move(file));
    return 0;
}

short sysfile_commit(t_zev_filehandle fh) {
    if (!handle_live(fh)) return EINVAL;
    short err = fh->dest.empty() ? EINVAL : commit(fh);
    sysfile_close(fh);
    return err;
}

short path_writefile(const char* name, short path, t_zev_filetype type, const void* data, t_zev_size size,
                     t_zev_size* written) {
    if (written) *written = 0;
    t_zev_filehandle fh = nullptr;
    if (short err = path_replacesysfile(name, path, type, &fh, REPLACE_THROUGH_LINKS)) return err;
    t_zev_size count = size;
    t_zev_err err = sysfile_write(fh, &count, data);
    if (written) *written = count;
    if (err) {
        sysfile_close(fh);
        return static_cast<short>(err);
    }
    return sysfile_commit(fh);
}

short zev_writefile(const char* pathname, const void* data, t_zev_size size) {
    std::string_view text = pathname ? pathname : "";
    std::size_t slash = text.rfind('/');
    std::string folder = slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(text.substr(0, slash));
    std::string name(slash == std::string_view::npos ? text : text.substr(slash + 1));
    if (name.empty() || name == "." || name == "..") return EINVAL;
    short path = zev_folder_path(folder.c_str());
    return path ? path_writefile(name.c_str(), path, 0, data, size) : ENOENT;
}
