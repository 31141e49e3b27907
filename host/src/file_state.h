// What the file modules share: folders by id, plain-name checks, stored type codes and
// the internal file operations that dictionary files and dialogs build on.
//
// A folder's text is absolute and lexically normal, without a trailing '/' (except the
// root), so one folder has one id. Stored type codes are keyed by the file's full name.
#pragma once

#include <string>
#include <string_view>

#include "zev/file.h"

namespace zev::file_detail {

// The folder of an id, or none for 0 and unknown ids.
const std::string* folder_of(short path);
// The id of a folder given as absolute normal text, made on first use; 0 when the
// 16-bit ids are used up.
short folder_id(const std::string& folder);
// The absolute normal text of a folder name (relative to the working directory).
std::string folder_text(std::string_view folder);
// A name that stays inside its folder: not empty, no '/', not "." or "..".
bool plain_name(std::string_view name);
// folder + '/' + name for a known id and a plain name, else "".
std::string full_name(short path, std::string_view name);
// Whether a full name names a regular file (links followed).
bool is_file(const std::string& full);

// The code of a file: stored, else from the extension.
t_zev_filetype file_type(const std::string& full);
t_zev_filetype extension_type(std::string_view name);
void type_store(const std::string& full, t_zev_filetype type);  // 0 forgets
void type_forget(const std::string& full);
void type_move(const std::string& from, const std::string& to);

// While files are confined: whether full, links followed, leads into the document folder
// or the default folder (or below them); said on the console when it does not. Always
// true when not confined.
bool within_reach(const std::string& full);

// The id of the working directory (0 when it cannot be known).
short working_folder();

}  // namespace zev::file_detail
