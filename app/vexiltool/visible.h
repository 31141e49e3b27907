// Text that is safe to show. Names and values come from files, which may hold any bytes;
// none of them may reach a terminal as a control, and none may make the JSON output
// something a strict reader refuses.
//
// In text, each byte of a control character (0x00 to 0x1f, 0x7f, and the two bytes of a
// C1 control U+0080 to U+009F) and each byte that is not part of valid UTF-8 is written
// \xNN, two lower-case hex digits; everything else is written as it is.
#pragma once

#include <string>
#include <string_view>

#include <zev/atom.h>

std::string visible_text(std::string_view text);
// A symbol in the atom text form, with the bytes above escaped. A symbol that holds one
// stands in double quotes, where a '\' of its own is written "\\", so an escape is never
// taken for the name's own text.
std::string visible_symbol(t_symbol* s);
// The text as valid UTF-8: each byte that is not part of valid UTF-8 becomes U+FFFD.
std::string valid_utf8(std::string_view text);
