// Patcher documents: making patchers and boxes from a document tree.
//
// While document_newbox makes a box it keeps the box's document on a stack together
// with the patcher it goes into; the constructor of a sub-patcher class reads it back
// through document_box_current and fills its inner patcher, which nests the stack. The
// patcher check keeps a box that a constructor makes by other means, in a patcher of
// its own, from seeing a document that is not its own.
#include <vector>

#include "zev/console.h"
#include "zev/dict.h"
#include "zev/document.h"
#include "zev/param.h"
#include "zev/patcher.h"
#include "zev/raii.h"

namespace {

struct making {
    t_object* patcher;
    const t_document_box* box;
};

std::vector<making>& making_stack() {
    static std::vector<making> stack;
    return stack;
}

// Keeps a box's document current for the time its constructor runs.
class making_scope {
public:
    making_scope(t_object* patcher, const t_document_box* box) { making_stack().push_back({patcher, box}); }
    ~making_scope() { making_stack().pop_back(); }
    making_scope(const making_scope&) = delete;
    making_scope& operator=(const making_scope&) = delete;
};

t_symbol* sym_loading_patcher() {
    static t_symbol* s = gensym("#P");
    return s;
}

void set_why(std::string* why, const char* text) {
    if (why) *why = text;
}

// The parameter state as a patcher document gives it (see document.h).
void apply_parameter(t_object* box, const t_document_box& doc) {
    zev::object_ptr<t_dictionary> d(dictionary_fromjson(doc.parameter, nullptr));
    if (!d) return;
    t_zev_long enable = 0, supplied = 0;
    dictionary_getlong(d.get(), gensym("enable"), &enable);
    dictionary_getlong(d.get(), gensym("supplied"), &supplied);
    t_object* initial = nullptr;
    dictionary_getdictionary(d.get(), gensym("initial"), &initial);
    if (zev_parameter_set_state(jbox_get_object(box), enable != 0, supplied != 0,
                                static_cast<const t_dictionary*>(initial)) != ZEV_ERR_NONE)
        error("%s: takes no parameter state", doc.classname->s_name);
}

void apply_value(t_object* box, const t_document_box& doc) {
    std::vector<t_atom> value = doc.value;
    t_object* o = jbox_get_object(box);
    if (object_setvalueof(o, static_cast<long>(value.size()), value.data()) != ZEV_ERR_NONE)
        error("%s: takes no value", doc.classname->s_name);
}

}  // namespace

const t_document_box* document_box_current() {
    const auto& stack = making_stack();
    if (stack.empty()) return nullptr;
    if (stack.back().patcher != sym_loading_patcher()->s_thing) return nullptr;
    return stack.back().box;
}

t_object* document_newbox(t_object* patcher, const t_document_box& box, std::string* why) {
    if (!class_findbyname(ZEV_CLASS_BOX, box.classname)) {
        set_why(why, "no such class");
        return nullptr;
    }
    t_dictionary* saved = nullptr;
    if (!box.saved.empty()) {
        saved = dictionary_fromjson(box.saved, nullptr);
        if (!saved) {
            set_why(why, "could not allocate its saved dictionary");
            return nullptr;
        }
    }
    std::vector<t_atom> args = box.args;
    t_symbol* varname = box.varname ? box.varname : sym_empty();
    t_object* made = nullptr;
    {
        making_scope scope(patcher, &box);
        made = jpatcher_newbox(patcher, box.classname, static_cast<long>(args.size()), args.data(),
                               varname, saved);
    }
    if (!made) {
        set_why(why, "could not make the box");
        return nullptr;
    }
    if (!box.parameter.empty()) apply_parameter(made, box);
    if (box.has_value) apply_value(made, box);
    return made;
}

long document_fill(t_object* patcher, const t_document_patcher& doc) {
    long failed = 0;
    for (const t_document_box& box : doc.boxes) {
        std::string why;
        if (document_newbox(patcher, box, &why)) continue;
        error("%s: %s", box.classname->s_name, why.c_str());
        ++failed;
    }
    return failed;
}

t_object* document_load(const t_document_patcher& doc) {
    t_object* patcher = jpatcher_new(doc.name ? doc.name : sym_empty(), nullptr, nullptr);
    if (!patcher) return nullptr;
    if (doc.title && doc.title != sym_empty()) jpatcher_set_title(patcher, doc.title);
    document_fill(patcher, doc);
    return patcher;
}
