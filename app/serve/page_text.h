// JSON text written straight into a message, for the parts of an update that come in
// the thousands (the clients' values): no writer state, no text made per value.
#pragma once

#include <string>
#include <string_view>

#include <zev/atom.h>

struct t_object;

// A JSON string: the text with '"', '\' and control characters escaped.
void page_text_string(std::string& out, std::string_view text);
// A client's value as the page takes it (docs/webview-protocol.md): {"atoms", "types",
// "text"}, and "range" when ranged (the client object) has a minimum and a maximum.
void page_text_value(std::string& out, long ac, const t_atom* av, t_object* ranged);
