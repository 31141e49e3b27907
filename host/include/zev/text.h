// The atom text form, and the message buffers built on it.
//
// Atoms are written separated by one space. A long is its decimal text. A float is
// the shortest decimal that reads back to the same 32-bit float, with ".0" appended
// when it would otherwise read as a long (2.5, 3.0, -0.0, 1e+20); an infinity is
// written 1e+39 or -1e+39, which reads back as that infinity; a NaN is written NaN, as
// in JSON (without sign or payload). A symbol is written as it is unless it is empty,
// holds white space, '"', '\', ';' or ',', or would read as a number (the word NaN
// among them): then it stands in double quotes, with '\' before each '"' and '\' inside.
//
// Reading splits the text at white space. A word that opens with '"' runs to the
// closing unescaped '"' and is a symbol (a '\' takes the next character as it is). A
// plain word is a long when it is all digits with an optional sign and fits 32 bits;
// a float when it has the form of a decimal number with a point or an exponent (out of
// range it becomes an infinity or zero) or is the word NaN; else a symbol ("inf",
// "nan", "-NaN" among them).
// Whatever this form writes reads back as exactly the atoms written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zev/object.h"
#include "zev/sysmem.h"

// A message as atoms; a host object freed with object_free.
struct t_binbuf : t_object {};

// The text of one atom, quoted as above. Object atoms are written "<object>"; an
// empty atom gives "".
std::string atom_to_text(const t_atom* a);
// The text of ac atoms, separated by one space.
std::string atoms_to_text(long ac, const t_atom* av);
// Replaces atoms with those read from text. false when the text ends inside a quoted
// word; that word is still read, holding the rest of the text.
bool text_to_atoms(std::string_view text, std::vector<t_atom>& atoms);

// "line L, column C" (both from 1) of a byte offset into text, for messages that
// point at a fault.
std::string text_position(std::string_view text, std::size_t offset);

// Reads the next atom of text from *pos on into *a and moves *pos past it; 1 when an
// atom was read, 0 when only white space is left (*a unchanged). A quoted word that
// never closes is read to the end of the text.
long readatom(std::string_view text, t_zev_size* pos, t_atom* a);

// A new empty message buffer, or none when the allocation fails.
t_binbuf* binbuf_new();
// Replaces the buffer's atoms with (ac, av), preceded by s as a symbol atom when s is
// not none.
t_zev_err binbuf_set(t_binbuf* b, t_symbol* s, long ac, const t_atom* av);
// The buffer's atoms as text into the handle h (resized to the text and a closing
// NUL); *size gets the text's length without the NUL. On failure (none given, out of
// memory) an error is returned, *size is 0 and the handle is unchanged.
t_zev_err binbuf_totext(const t_binbuf* b, t_zev_handle h, t_zev_size* size);

// Atoms parsed from a NUL-terminated text (as text_to_atoms reads). When *av is none
// a new sysmem block is made (the caller frees it; none when there are no atoms);
// otherwise *av must hold *ac atoms, and a text of more atoms is refused
// (ZEV_ERR_GENERIC). *ac gets the count. ZEV_ERR_OUT_OF_MEM when the block cannot be
// made; nothing changes then.
t_zev_err atom_setparse(long* ac, t_atom** av, const char* text);

// atom_gettext flags: quote symbols as the text form does. Without it symbols are
// written as they are, for display.
enum : long { ZEV_TEXT_QUOTE = 1 };
// The text of ac atoms, NUL-terminated. When *text is none a new sysmem block is made
// (the caller frees it with sysmem_freeptr); otherwise it must hold *textsize bytes,
// and a longer text is refused (ZEV_ERR_GENERIC, the buffer holding the empty text).
// *textsize gets the bytes used, the NUL included. ZEV_ERR_OUT_OF_MEM when the block
// cannot be made.
t_zev_err atom_gettext(long ac, const t_atom* av, long* textsize, char** text, long flags);
