// Files: folders as path ids, the search path, file types, files, dialogs, the file
// watcher and file-usage gathering.
//
// A folder is known by a 16-bit path id (id 0 is never used); the first use of a folder
// gives it an id, which then stays the same for the life of the process. A plain file
// name (no '/', not "." or "..") is looked up along the search path: the folder of the
// patcher document being run, then the default folder (the working directory unless
// set). Functions that take a file name and a path id take a plain name only: a name
// with a folder part is refused, so nothing is reached outside the folder given. A
// pathname with a folder part is split with path_frompotentialpathname and is then
// taken as given (relative to the working directory).
//
// File type codes are four characters. A file's code is the one the host stored for it
// (path_setfileinfo, path_createsysfile), else the code of its extension: ".json"
// "JSON", ".xml" "TEXT", anything else none (0). Stored codes live in the host, not on
// disk, and follow a file through path_renamefile.
//
// Every open, create, read, write (cutting a file included), sync, rename and remove is a
// file fault point (fault_kind::file): when it fires the call fails as the system call
// would and touches nothing (a failed create leaves an existing file as it was). No call
// opens an existing file with truncation.
//
// Private messages the host sends (register them with exactly these signatures):
//   "filechanged"  void (T*, t_symbol* filename, short path)   from a started watcher
//   "fileusage"    void (T*, t_object* gatherer)               from fileusage_gather
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zev/object.h"
#include "zev/sysmem.h"

struct t_dictionary;

// The size of the name buffers the path and dialog functions fill, NUL included.
inline constexpr long max_path_chars = 2048;

// The error code of a file call on a name that is neither a regular file nor a folder (a
// FIFO, a device, a socket): only regular files are read, written or replaced; a folder
// gives EISDIR. The other codes are the system's.
inline constexpr short ZEV_FILE_NOT_REGULAR = 1001;
// What an error code of the file calls means, for a person: the system's text, or "not a
// regular file".
std::string zev_file_error_text(short err);

using t_zev_filetype = std::uint32_t;
// The code of four characters: fourcc("JSON").
constexpr t_zev_filetype fourcc(const char (&code)[5]) {
    return (t_zev_filetype(std::uint8_t(code[0])) << 24) | (t_zev_filetype(std::uint8_t(code[1])) << 16) |
           (t_zev_filetype(std::uint8_t(code[2])) << 8) | t_zev_filetype(std::uint8_t(code[3]));
}

// --- folders and the search path ---

// The path id of an existing folder (taken absolute and normalised); 0 when it is not a
// folder or no id is left.
short zev_folder_path(const char* folder);
// The folder of the patcher document being run heads the search path; 0 removes it.
void zev_set_document_folder(short path);
short zev_document_folder();
// The default folder: the one set, else the working directory. path_setdefault(0)
// returns to the working directory; an unknown id is ignored.
short path_getdefault();
void path_setdefault(short path);

// While confined, pathnames reach only the search path's two folders: a pathname whose
// folder is neither the document folder nor the default folder is refused by
// path_frompotentialpathname as if the folder did not exist. For hosts whose scripts
// come from elsewhere (zev --serve); zev_reset ends it.
// Links are followed: a file that leads out of both folders is refused for reading and
// writing alike (EACCES, and a console line naming it), and a link that leads inside
// works as any file there.
void zev_confine_files(bool on);
bool zev_files_confined();
// Whether name in folder path may be opened now (always, unless confined); for code
// that opens files itself.
bool zev_within_reach(short path, const char* name);

enum : short { ZEV_PATH_PLAIN = -1, ZEV_PATH_ABSOLUTE = 0, ZEV_PATH_RELATIVE = 1 };
// -1 for a plain file name (no '/'), else whether the path is absolute or relative.
short path_getstyle(const char* name);
// Splits a pathname into its folder's id and its file name (filename: max_path_chars
// bytes). A plain name is in the default folder; a relative path is taken from the
// working directory. 0 on success; ZEV_ERR_GENERIC (filename "", *path 0) when the folder
// does not exist, the name part is empty, "." or "..", or the name does not fit.
t_zev_err path_frompotentialpathname(const char* pathname, short* path, char* filename);
// The full pathname of file in folder path ("" for the folder itself), for messages,
// into name (max_path_chars bytes). 0 on success; ZEV_ERR_GENERIC (name "") for an
// unknown id or a name that does not fit.
t_zev_err path_topathname(short path, const char* file, char* name);
// Looks a plain file name up along the search path. A regular file of that name whose
// type is in typelist (any type when numtypes is 0) gives *outpath its folder and
// *outtype its type code; the first such folder wins. 0 when found, 1 when not (the
// outputs untouched then).
short locatefile_extended(const char* name, short* outpath, t_zev_filetype* outtype,
                          const t_zev_filetype* typelist, short numtypes);

// --- file types ---

struct t_zev_fileinfo {
    t_zev_filetype type = 0;  // the stored code, else the extension's, else 0
};
// 0 and *info filled when the file is a regular file in the folder; else an error code.
short path_fileinfo(const char* name, short path, t_zev_fileinfo* info);
// Stores info->type as the file's code (0 forgets a stored code); 0 on success, an
// error code when the file does not exist.
short path_setfileinfo(const char* name, short path, const t_zev_fileinfo* info);

// --- files ---

struct t_sysfile;
using t_zev_filehandle = t_sysfile*;
enum : short { ZEV_PERM_READ = 1, ZEV_PERM_WRITE = 2, ZEV_PERM_READWRITE = 3 };
enum e_zev_seek { ZEV_SEEK_ATMARK = 0, ZEV_SEEK_START = 1, ZEV_SEEK_END = 2,
                          ZEV_SEEK_MARK = 3 };

// Opens an existing file; 0 and *fh on success, else the system's error code (EINVAL for
// a name that is not plain) and *fh none. Close it with sysfile_close.
short path_opensysfile(const char* name, short path, t_zev_filehandle* fh, short perm);
// Creates a new file, open for reading and writing; a nonzero type becomes its stored
// code. 0 on success, else an error code and *fh none: EEXIST when the name is taken
// (by a file, a link or anything else), which is never opened.
short path_createsysfile(const char* name, short path, t_zev_filetype type, t_zev_filehandle* fh);
// Removes the file (and its stored code); 0 or an error code.
short path_deletefile(const char* name, short path);
// Renames oldname to newname in the same folder, replacing newname at once when it
// exists, so that no moment is without one of them; the stored code moves along. A
// regular file being replaced keeps its permissions and must be writable (else
// EACCES); a link at newname is replaced itself, and a link at oldname moves as a link.
// oldname's text reaches the disk before the rename, and the rename before the call
// returns. 0 or an error code, with both files as they were.
short path_renamefile(const char* oldname, short path, const char* newname);

// --- replacing a file ---
//
// Every writer puts a new version of a file in place this way: path_replacesysfile
// opens an empty file that is to replace name; the new text is written to it; and
// sysfile_commit puts it in place in one step (synced, renamed over the file, the folder
// synced). Until the commit succeeds the file is untouched; closing the handle without
// a commit, or a failed commit, leaves it so and leaves nothing else in the folder.

enum : short {
    REPLACE_THROUGH_LINKS = 0,  // a link at the name stays; the file it leads to is replaced
    REPLACE_NAME = 1,           // whatever is at the name, a link included, is replaced itself
};
// Opens the replacement of name in path (the file need not exist). A file being
// replaced must be a regular file we may write (else EISDIR for a folder,
// ZEV_FILE_NOT_REGULAR for another kind, or EACCES) and its new
// version keeps its permissions; a new one gets the usual ones. A nonzero type becomes
// the stored code of name on commit; else the code stays. 0 and *fh, or an error code
// and *fh none.
short path_replacesysfile(const char* name, short path, t_zev_filetype type, t_zev_filehandle* fh,
                          short how = REPLACE_THROUGH_LINKS);
// Puts the replacement in place and closes its handle, in any case. 0, or an error code
// with the file as it was (EINVAL for a handle that is no replacement).
short sysfile_commit(t_zev_filehandle fh);
// Replaces the file, through links, with size bytes of data; *written (when given) the
// bytes written before a write failed. 0 or an error code, the file as it was.
short path_writefile(const char* name, short path, t_zev_filetype type, const void* data, t_zev_size size,
                     t_zev_size* written = nullptr);
// Replaces the file at pathname (its folder, taken as zev_folder_path takes it, and a
// plain name) as path_writefile does: for programs that write where they are told, outside
// the search path. 0, ENOENT for a folder that does not exist, EINVAL for no name, or the
// write's error code, the file as it was.
short zev_writefile(const char* pathname, const void* data, t_zev_size size);
// An unpredictable plain name for a temporary file, short enough for any folder.
std::string path_temporaryname();
// For tests: the temporary names that follow come from seed, so that they can be known
// in advance (0 makes them unpredictable again).
void path_temporaryseed(unsigned long seed);

// Reads up to *count bytes at the position; *count becomes the bytes read (fewer only
// at the end of the file). 0, or an error code with *count 0.
t_zev_err sysfile_read(t_zev_filehandle fh, t_zev_size* count, void* buf);
// Writes *count bytes at the position; *count becomes the bytes written. 0, or an error
// code when not all of them were written. The host keeps no buffer of its own: what
// was written is the system's at once, and complete once the file is closed.
t_zev_err sysfile_write(t_zev_filehandle fh, t_zev_size* count, const void* buf);
t_zev_err sysfile_getpos(t_zev_filehandle fh, t_zev_size* pos);
// Moves the position by offset from the mode's origin; a negative result is refused.
t_zev_err sysfile_setpos(t_zev_filehandle fh, e_zev_seek mode, std::int64_t offset);
t_zev_err sysfile_geteof(t_zev_filehandle fh, t_zev_size* size);
// Cuts or extends the file to size bytes (a write fault point); the position stays.
t_zev_err sysfile_seteof(t_zev_filehandle fh, t_zev_size size);
// Copies size bytes from src's position to dst's position (both move on); 0, or the
// error code of the read or write that failed.
t_zev_err sysfile_spoolcopy(t_zev_filehandle src, t_zev_filehandle dst, t_zev_size size);
// Closes the file and frees the handle; none is ignored.
t_zev_err sysfile_close(t_zev_filehandle fh);
// Files open now, for leak checks in tests; zev_reset closes any left open.
long sysfile_open_count();

// --- dictionaries in files ---

// Reads the file as a dictionary's JSON text (dictionary_fromjson). 0 and *d (the
// caller's) on success; otherwise an error code and *d none: ZEV_ERR_OUT_OF_MEM when
// memory ran out, ZEV_ERR_GENERIC for a text that is no dictionary.
t_zev_err dictionary_read(const char* filename, short path, t_dictionary** d);
// The same for a text already read: 0 and *d, ZEV_ERR_OUT_OF_MEM when memory ran out,
// ZEV_ERR_GENERIC when the text is not a dictionary's JSON.
t_zev_err dictionary_parsejson(std::string_view text, t_dictionary** d);
// Writes the dictionary's JSON text (dictionary_tojson) as the whole file, replacing it
// as path_writefile does (through links, keeping its permissions and stored code), so on
// any failure the file stays as it was. 0, or an error code.
t_zev_err dictionary_write(const t_dictionary* d, const char* filename, short path);

// --- dialogs ---

// Dialogs are answered from a queue that scripts and tests fill: a file pathname (a plain
// name is in the default folder), or "cancel". With no answer waiting, a dialog is
// cancelled. An answer whose folder does not exist cancels the dialog, with an error on
// the console.
void dialog_answer_push(const char* answer);
void dialog_answers_clear();
long dialog_answers_pending();

// The open dialog: 0 and the chosen file's name (name: max_path_chars bytes), folder and
// type (its stored code, else its extension's); 1 when cancelled (outputs untouched).
short open_dialog(char* name, short* path, t_zev_filetype* type, const t_zev_filetype* typelist,
                  short numtypes);
// The type the next save dialog shows selected; the dialog consumes it.
void saveas_setselectedtype(t_zev_filetype type);
// The save dialog, proposing the name in name (max_path_chars bytes). 0 and the chosen
// name, folder and type (the extension's, else the selected type, else 0); 1 when
// cancelled.
short saveasdialog_extended(char* name, short* path, t_zev_filetype* type, const t_zev_filetype* typelist,
                            short numtypes);

// What the dialogs were shown with, oldest first, for tests; cleared by zev_reset.
struct t_dialog_record {
    bool save = false;
    std::string proposed;          // the save dialog's proposed name
    std::vector<t_zev_filetype> types;   // the type list offered
    t_zev_filetype selected = 0;         // the save dialog's selected type
    bool cancelled = false;
};
const std::vector<t_dialog_record>& dialogs_shown();

// --- the file watcher ---

// A watcher of one file for owner; stopped until filewatcher_start. A host object: free
// it with object_free. None when it cannot be made or path is unknown.
t_object* filewatcher_new(t_object* owner, short path, const char* filename);
// Starts watching from the file's present state (size, modification time, existence);
// each idle turn that finds it changed sends the owner "filechanged" once.
void filewatcher_start(t_object* watcher);
void filewatcher_stop(t_object* watcher);
// Marks the file changed without touching the disk: the next idle turn reports it to
// every started watcher of that file.
void filewatcher_touch(short path, const char* filename);

// --- file usage ---

struct t_fileusage_entry {
    long flags;
    std::string name;
    short path;
};
// A gatherer that records what fileusage_addfile gives it; free with object_free. None
// when it cannot be made.
t_object* fileusage_gatherer_new();
// Records a file with the gatherer; anything else as gatherer is ignored.
void fileusage_addfile(t_object* gatherer, long flags, const char* name, short path);
// What the gatherer recorded, in order.
std::vector<t_fileusage_entry> fileusage_entries(const t_object* gatherer);
// Sends "fileusage" with the gatherer to every object of patcher and of the patchers
// below it that answers it, in box order.
void fileusage_gather(t_object* patcher, t_object* gatherer);
