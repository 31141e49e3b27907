#include "persist/file_name.h"

#include <string>

t_symbol* file_name(const t_vexilstorage* x, t_symbol* name) {
    // The name is cut at the first ".xml" found anywhere, then at the first ".json" in
    // what is left, so "a.xml.old" and "a.json" both lose everything from the dot on.
    std::string text = name ? name->s_name : "";
    if (auto at = text.find(".xml"); at != std::string::npos) text.resize(at);
    if (auto at = text.find(".json"); at != std::string::npos) text.resize(at);
    text += x->xmlformat ? ".xml" : ".json";
    return gensym(text);
}
