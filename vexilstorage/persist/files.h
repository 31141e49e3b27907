// The file commands: reading and writing preset files (XML or JSON), file names and
// dialogs, backups, the current file and its watching, saving without being asked.
//
// Every read and write runs on the main thread (deferred from the messages) and ends
// with one "read" or "write" NAME RESULT on the dump outlet, except a write dropped
// because another write, in any storage object, is still in progress.
#pragma once

#include <zev/file.h>

#include "frame/vexilstorage.h"

// The messages read, readagain, write, writeagain, writexml and writejson: re-posted
// with defer_low while loading, else deferred to the main thread.
void vs_read(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_write(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);

// The deferred bodies.
void file_read(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void file_write(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
// Copies the file about to be overwritten (open in fh, at its start) into
// the first of `backupmode` backups, moving the older ones one place on. False, said on
// the console, when a backup could not be made.
bool file_backup(t_vexilstorage* x, t_zev_filehandle fh, short path, const char* name);
// Makes name in path the current file, and watches it while autowatch is on.
void file_watch(t_vexilstorage* x, t_symbol* name, short path);

// Empties the slot store before a file fills it: slot names, every stored value and
// the used slots.
void store_empty(t_vexilstorage* x);

// Private messages of the host.
void vs_filechanged(t_vexilstorage* x, t_symbol* name, short path);
void vs_fileusage(t_vexilstorage* x, t_object* gatherer);
// The private filestate_get: the current file (the empty symbol when none) and whether
// it is XML (1) or JSON (0); answers 1 while the preset set is unsaved, else 0.
t_zev_long vs_filestate_get(t_vexilstorage* x, t_symbol** file, long* xml);
void vs_freebang(t_vexilstorage* x);

// The start-up read of the autorestore file (current file, else `filename`).
void file_startup_read(t_vexilstorage* x);
// The save when the patcher is saved (savemode 2).
void file_save_with_patcher(t_vexilstorage* x);
