// Attribute declarations: the records a class keeps for its attributes and what the
// attribute editor reads from them.
//
// An attribute record is made once per class and attribute and lives as long as the
// class. Declaring a name again re-declares the existing record (its place in the order
// stays), so a class never holds two attributes of one name.
//
// What an object answers for its attribute (object_attr_get, the data of its
// attribute-changed notification) is its own attribute object, made the first time it
// is asked for and freed with the object: observers that key tables by attribute
// object then tell two instances of one class apart. It stands for the class's record
// everywhere an attribute is taken.
#include "class_table.h"
#include "context.h"

namespace zev::host {

namespace {

t_symbol* attr_getname_method(attr_record* a) { return a->name; }

t_class* attr_class() {
    static t_class* c = [] {
        t_class* k = internal_class<attr_record>("attribute", static_cast<void (*)(attr_record*)>(nullptr));
        class_addmethod(k, attr_getname_method, "getname", ZEV_PRIVATE);
        return k;
    }();
    return c;
}

// One object's own attribute object.
struct attr_instance : t_object {
    attr_record* record = nullptr;
};

t_symbol* attr_instance_getname(attr_instance* a) { return a->record->name; }

t_class* attr_instance_class() {
    static t_class* c = [] {
        t_class* k = internal_class<attr_instance>("attribute", static_cast<void (*)(attr_instance*)>(nullptr));
        class_addmethod(k, attr_instance_getname, "getname", ZEV_PRIVATE);
        return k;
    }();
    return c;
}

t_symbol* or_empty(t_symbol* s) { return s ? s : sym_empty(); }

attr_record* declare(t_class* c, const char* name, e_zev_kind type, long size) {
    t_symbol* sym = gensym(name);
    attr_record* a = class_attr_find(c, sym);
    if (!a) {
        auto owned = std::make_unique<attr_record>();
        a = owned.get();
        a->o_class = attr_class();
        a->o_magic = live_magic;
        a->name = sym;
        ctx().permanent.insert(a);
        c->attrs.push_back(std::move(owned));
        c->attr_by_name[sym] = a;
    }
    a->type = type;
    a->size = size < 1 ? 1 : size;
    return a;
}

}  // namespace

attr_record* as_attr(const t_object* o) {
    if (!o) return nullptr;
    if (ctx().permanent.count(o)) {
        return o->o_class == attr_class() ? static_cast<attr_record*>(const_cast<t_object*>(o)) : nullptr;
    }
    if (!ctx().live.contains(o) || o->o_class != attr_instance_class()) return nullptr;
    return static_cast<const attr_instance*>(o)->record;
}

t_object* attr_object_of(t_object* o, attr_record* a) {
    object_record* r = record_of(o);
    if (!r || !a) return a;
    auto& objects = extra_of(*r).attr_objects;
    for (auto& [decl, instance] : objects)
        if (decl == a) return instance;
    auto* instance = static_cast<attr_instance*>(object_alloc_nofault(attr_instance_class()));
    if (!instance) return a;  // out of memory: the class's record still names it
    instance->record = a;
    objects.emplace_back(a, instance);
    return instance;
}

attr_record* class_attr_find(const t_class* c, t_symbol* name) {
    if (!c) return nullptr;
    auto it = c->attr_by_name.find(name);
    return it == c->attr_by_name.end() ? nullptr : it->second;
}

}  // namespace zev::host

using zev::host::as_attr;
using zev::host::attr_record;

namespace zev::detail {

t_object* class_addattr_impl(t_class* c, const char* name, e_zev_kind type, long size, field_access field) {
    if (!c) return nullptr;
    attr_record* a = zev::host::declare(c, name, type, size);
    a->field = std::move(field);
    return a;
}

void attr_setaccessors_impl(t_object* attr, erased_getter get, erased_setter set) {
    attr_record* a = as_attr(attr);
    if (!a) return;
    a->get = std::move(get);
    a->set = std::move(set);
}

}  // namespace zev::detail

t_object* class_addattr_nofield(t_class* c, const char* name, e_zev_kind type, long size) {
    if (!c) return nullptr;
    attr_record* a = zev::host::declare(c, name, type, size);
    a->field = {};
    return a;
}

void attr_setclip(t_object* attr, double low, double high) {
    if (attr_record* a = as_attr(attr)) {
        a->clip = true;
        a->low = low;
        a->high = high;
    }
}

void attr_setdefault(t_object* attr, const char* text) {
    if (attr_record* a = as_attr(attr)) a->deflt = gensym(text);
}

void attr_setcategory(t_object* attr, const char* category) {
    if (attr_record* a = as_attr(attr)) a->category = gensym(category);
}

void attr_setstyle(t_object* attr, const char* style) {
    if (attr_record* a = as_attr(attr)) a->style = gensym(style);
}

void attr_setlabel(t_object* attr, const char* label) {
    if (attr_record* a = as_attr(attr)) a->label = gensym(label);
}

void attr_setsave(t_object* attr, bool save) {
    if (attr_record* a = as_attr(attr)) a->save = save;
}

void attr_setinvisible(t_object* attr, bool invisible) {
    if (attr_record* a = as_attr(attr)) a->invisible = invisible;
}

t_symbol* attr_getname(const t_object* attr) {
    attr_record* a = as_attr(attr);
    return a ? a->name : sym_empty();
}

t_symbol* attr_getcategory(const t_object* attr) {
    attr_record* a = as_attr(attr);
    return zev::host::or_empty(a ? a->category : nullptr);
}

t_symbol* attr_getstyle(const t_object* attr) {
    attr_record* a = as_attr(attr);
    return zev::host::or_empty(a ? a->style : nullptr);
}

t_symbol* attr_getlabel(const t_object* attr) {
    attr_record* a = as_attr(attr);
    return zev::host::or_empty(a ? a->label : nullptr);
}

t_symbol* attr_getdefault(const t_object* attr) {
    attr_record* a = as_attr(attr);
    return zev::host::or_empty(a ? a->deflt : nullptr);
}

bool attr_getsave(const t_object* attr) {
    attr_record* a = as_attr(attr);
    return a && a->save;
}

long class_attr_count(const t_class* c) { return c ? static_cast<long>(c->attrs.size()) : 0; }

t_object* class_attr_nth(const t_class* c, long index) {
    if (!c || index < 0 || index >= class_attr_count(c)) return nullptr;
    return c->attrs[static_cast<std::size_t>(index)].get();
}
