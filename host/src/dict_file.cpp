// Dictionaries as JSON files, over the host's own path and file calls (so every open,
// read, write and rename is a fault point like any other).
//
// A write is a file replacement (path_writefile): it never leaves a half-written file
// in place of a good one, and the target keeps the type code the host stored for it.
#include <cerrno>
#include <new>
#include <string>

#include "dict_json_build.h"
#include "file_state.h"
#include "zev/dict.h"

namespace {

t_zev_err read_all(t_zev_filehandle fh, std::string* text) {
    t_zev_size size = 0;
    if (t_zev_err err = sysfile_geteof(fh, &size)) return err;
    try {
        text->resize(size);
    } catch (const std::bad_alloc&) {
        return ZEV_ERR_OUT_OF_MEM;
    }
    t_zev_size got = size;
    if (t_zev_err err = sysfile_read(fh, &got, text->data())) return err;
    text->resize(got);
    return 0;
}

}  // namespace

t_zev_err dictionary_read(const char* filename, short path, t_dictionary** d) {
    if (!d) return EINVAL;
    *d = nullptr;
    t_zev_filehandle fh = nullptr;
    if (short err = path_opensysfile(filename, path, &fh, ZEV_PERM_READ)) return err;
    std::string text;
    t_zev_err err = read_all(fh, &text);
    sysfile_close(fh);
    if (err) return err;
    return dictionary_parsejson(text, d);
}

t_zev_err dictionary_parsejson(std::string_view text, t_dictionary** d) {
    if (!d) return EINVAL;
    bool nomem = false;
    *d = zev::dict_detail::json_read(text, nullptr, &nomem);
    if (*d) return ZEV_ERR_NONE;
    return nomem ? ZEV_ERR_OUT_OF_MEM : ZEV_ERR_GENERIC;
}

t_zev_err dictionary_write(const t_dictionary* d, const char* filename, short path) {
    if (!d) return EINVAL;
    std::string text = dictionary_tojson(d);
    return path_writefile(filename, path, 0, text.data(), text.size());
}
