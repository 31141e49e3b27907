// Dictionaries as JSON files, over the host's own path and file calls (so every open,
// read, write and rename is a fault point like any other).
//
// A write never leaves a half-written file in place of a good one: the text goes to a
// temporary file beside the target, which is renamed over the target only once all of
// it is written. On failure the temporary file is removed and the target is untouched,
// with the type code the host stored for it.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "file_state.h"
#include "zev/dict.h"

namespace {

t_max_err read_all(t_filehandle fh, std::string* text) {
    t_ptr_size size = 0;
    if (t_max_err err = sysfile_geteof(fh, &size)) return err;
    text->resize(size);
    t_ptr_size got = size;
    if (t_max_err err = sysfile_read(fh, &got, text->data())) return err;
    text->resize(got);
    return 0;
}

t_max_err write_all(const std::string& name, short path, const std::string& text) {
    t_filehandle fh = nullptr;
    if (short err = path_createsysfile(name.c_str(), path, 0, &fh)) return err;
    t_ptr_size count = text.size();
    t_max_err err = sysfile_write(fh, &count, text.data());
    sysfile_close(fh);
    return err;
}

// Cleanup of our own temporary file is not an operation of the caller's, so it is no
// fault point.
void remove_quietly(const std::string& name, short path) {
    std::string full = zev::file_detail::full_name(path, name);
    if (!full.empty()) ::unlink(full.c_str());
}

}  // namespace

t_max_err dictionary_read(const char* filename, short path, t_dictionary** d) {
    if (!d) return EINVAL;
    *d = nullptr;
    t_filehandle fh = nullptr;
    if (short err = path_opensysfile(filename, path, &fh, READ_PERM)) return err;
    std::string text;
    t_max_err err = read_all(fh, &text);
    sysfile_close(fh);
    if (err) return err;
    *d = dictionary_fromjson(text, nullptr);
    return *d ? MAX_ERR_NONE : MAX_ERR_GENERIC;
}

t_max_err dictionary_write(const t_dictionary* d, const char* filename, short path) {
    if (!d || !filename || !zev::file_detail::plain_name(filename)) return EINVAL;
    if (zev::file_detail::full_name(path, filename).empty()) return ENOENT;
    std::string text = dictionary_tojson(d);
    std::string temp = path_temporaryname();
    if (t_max_err err = write_all(temp, path, text)) {
        remove_quietly(temp, path);
        return err;
    }
    // The target keeps the code stored for it: replacing its text does not retype it.
    std::string full = zev::file_detail::full_name(path, filename);
    t_fourcc kept = zev::file_detail::file_type(full);
    bool had_code = kept != zev::file_detail::extension_type(filename);
    if (short err = path_renamefile(temp.c_str(), path, filename)) {
        remove_quietly(temp, path);
        return err;
    }
    if (had_code) zev::file_detail::type_store(full, kept);
    return MAX_ERR_NONE;
}
