// A zev run: plug-ins, the patcher document, the script, and the close at the end.
#pragma once

#include <iosfwd>
#include <cstdint>
#include <string>

#include "options.h"

// Runs zev as options say, printing on out and err; answers the exit status: 0, or 1
// when a plug-in, the patcher document or the script cannot be read.
int zev_session(const zev_options& options, std::istream& in, std::ostream& out, std::ostream& err);

// The pieces of a run that vexiltool shares.
struct t_document_patcher;
// The whole file as bytes, or its first limit bytes; false with *why saying what is wrong.
bool session_read_file(const std::string& path, std::string* text, std::string* why,
                       std::size_t limit = SIZE_MAX);
// Reads and parses a patcher document; false with *why naming the file and the fault.
bool session_read_document(const std::string& path, t_document_patcher* document, std::string* why);
// The search path: the document's folder first, then default_folder ("" the working
// directory); false with *why when default_folder is not a folder.
bool session_set_folders(const std::string& patcher, const std::string& default_folder, std::string* why);

struct t_object;
// The start of a run: the patcher document read and checked, the folders set, the
// output pointed at out, the plug-ins loaded, the patcher made and the host run until
// idle. false, with the reason on err and nothing left installed, when any step fails.
bool session_open(const zev_options& options, std::ostream& out, std::ostream& err, t_object** top);
// The end of a run: the patcher closed as a user would, the host idle and reset.
void session_close(t_object* top, std::ostream& out);
// Whether o is a storage object (it answers "isvexilstorage").
bool session_is_storage(t_object* o);
// Reads a script file whole; false with the reason on err.
bool session_read_script(const std::string& path, std::string* text, std::ostream& err);
