// The OSC address space is the patcher: a box path with "/" for "::".
//
//   /PATH ARGS...           sets the client at PATH as a user would (:set PATH ARGS)
//   /PATH                   asks for its value: answered as /PATH VALUE...
//   /PATH/SELECTOR ARGS...  sends SELECTOR ARGS to the box at PATH, PATH being the
//                           longest start of the address that names a box
//   /PATH/fade_to B SECONDS [CURVE]   :fade PATH B SECONDS [CURVE]
//   /zev/subscribe [PORT], /zev/unsubscribe [PORT]   the change stream
//   /zev/undo [PATH], /zev/redo [PATH]                :undo PATH, :redo PATH (PATH as a
//                           box path or an OSC address)
//
// Arguments: int32 and int64 are longs (int64 clamped to 32 bits), float32 and double
// floats, strings and symbols symbols; any other type is refused.
#pragma once

#include <string>

#include "osc/packet.h"
#include "script.h"

struct t_object;

struct osc_action {
    enum kind_t { statement, query, subscribe, unsubscribe } kind = statement;
    script_statement words;  // statement: what runs
    t_object* box = nullptr;  // query: the box asked, with attr when it names an attribute
    t_symbol* attr = nullptr;
    int port = 0;             // subscribe, unsubscribe: 0 for the sender's own
};

// What a message asks for, as line `line` of its packet; false with *why (for the
// sender's /zev/error) when it asks for nothing zev can do.
bool osc_translate(t_object* top, const osc_message& m, long line, osc_action* out, std::string* why);
// The box path of an OSC address ("/osc/freq" -> "osc::freq"), and back.
std::string osc_path_of(const std::string& address);
std::string osc_address_of(const std::string& path);
