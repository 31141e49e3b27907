// JSON text for the web view; see json.h.
#include "json.h"

#include "page_text.h"

void json_string(serve_json& w, std::string_view text) {
    // The length is passed along, so text holding a NUL is written whole.
    w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void json_value(serve_json& w, long ac, const t_atom* av, t_object* ranged) {
    // The buffer keeps its capacity between calls. RawValue copies the text unchecked, so
    // page_text_value must leave one complete JSON object in it.
    thread_local std::string text;
    text.clear();
    page_text_value(text, ac, av, ranged);
    w.RawValue(text.data(), text.size(), rapidjson::kObjectType);
}
