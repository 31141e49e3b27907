// JSON text for the web view, written with rapidjson. Atoms keep the host's text form:
// a float is written as the text zev prints for it, so a page reads the same number.
#pragma once

#include <string>
#include <string_view>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <zev/atom.h>

using serve_json = rapidjson::Writer<rapidjson::StringBuffer>;

// {"atoms": [...], "types": "lfs...", "text": "ATOMS"}: longs and floats as numbers,
// symbols as strings; types has one letter per atom (l long, f float, s symbol); and
// "range" when ranged, the client object, has a minimum and a maximum.
void json_value(serve_json& w, long ac, const t_atom* av, t_object* ranged = nullptr);
void json_string(serve_json& w, std::string_view text);
