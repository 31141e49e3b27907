// The host's open files, shared by the plain file calls and the file replacement.
//
// A handle is owned by the host from its open until sysfile_close. A replacement handle
// also knows the file it is to replace; closing it uncommitted removes its temporary
// file, so nothing of an abandoned write stays in the folder.
#pragma once

#include <memory>
#include <string>

#include "zev/file.h"

struct t_sysfile {
    int fd = -1;
    std::string temp;    // the named temporary file of a replacement, "" while it has none
    std::string dest;    // the file a replacement puts itself in place of, "" for a plain file
    std::string typed;   // the name the replacement's type code is stored under
    t_zev_filetype type = 0;
    ~t_sysfile();
};

namespace zev::file_detail {

// Takes an open descriptor's handle into the host's keeping.
t_zev_filehandle handle_adopt(std::unique_ptr<t_sysfile> file);
bool handle_live(t_zev_filehandle fh);
// The full name of a plain name in a known folder, or the error to answer (EINVAL for a
// name that is not plain, ENOENT for an unknown folder).
short resolve_plain(const char* name, short path, std::string* full);
// Whether replacements start as anonymous files where the system can make them (on by
// default); tests turn it off to go the way of file systems that cannot.
void replace_anonymously(bool on);
// Makes a rename into the folder of the full name durable; a failure is not reported, as
// the rename itself has happened.
void sync_folder(const std::string& full);

}  // namespace zev::file_detail
