// Classes as the host keeps them: the instance type, the constructors, the methods by
// selector and the attributes in declaration order.
//
// Classes and their attribute records live for the life of the process: nothing ever
// frees them, so a t_class* or a record handed out once stays valid. The records are
// host objects of the internal class "attribute"; they are valid objects (object_valid)
// but are not counted among the live objects, since they outlive every reset. What an
// object hands out as its attribute is its own attribute object (attr_object_of), a
// live object that goes with it.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

#include "zev/attr.h"
#include "zev/object.h"

namespace zev::detail {

struct method_entry {
    t_symbol* name = nullptr;
    e_zev_kind kind = ZEV_NONE;
    std::any erased;
    typed_invoker typed;  // public kinds only
    // The signature last found to be the method's own, by the address of its type_info
    // in the caller's library, and the method it found. Libraries each hold their own
    // type_info, so without this every call would compare the signatures' names.
    struct verified_call {
        std::atomic<const std::type_info*> sig{nullptr};
        std::atomic<const void*> target{nullptr};
        verified_call() = default;
        verified_call(const verified_call&) {}
        verified_call& operator=(const verified_call&) {
            sig = nullptr;
            target = nullptr;
            return *this;
        }
    };
    mutable verified_call verified;
};

}  // namespace zev::detail

namespace zev::host {

struct attr_record : t_object {
    t_symbol* name = nullptr;
    e_zev_kind type = ZEV_NONE;
    long size = 1;
    zev::detail::field_access field;  // no address for an attribute without a field
    zev::detail::erased_getter get;
    zev::detail::erased_setter set;
    bool clip = false;
    double low = 0;
    double high = 0;
    t_symbol* deflt = nullptr;
    t_symbol* category = nullptr;
    t_symbol* style = nullptr;
    t_symbol* label = nullptr;
    bool save = false;
    bool invisible = false;
};

// The attribute record behind an attribute object (a class's record or an object's
// own attribute object), or none for anything else.
attr_record* as_attr(const t_object* o);
// o's own attribute object for the record a, made on first use; a itself when o is
// not a live object or the object cannot be made.
t_object* attr_object_of(t_object* o, attr_record* a);
// The attribute of a class by name, or none.
attr_record* class_attr_find(const t_class* c, t_symbol* name);
// The method of class c for sel, or none; for callers that know their object is live.
const zev::detail::method_entry* class_method_find(const t_class* c, t_symbol* sel);
// Sets an attribute of o from atoms: the setter, else the field (clipped); then the
// attribute-changed notification. ZEV_ERR_GENERIC when the attribute takes no value.
t_zev_err attr_store(t_object* o, attr_record* a, long ac, t_atom* av);

// Makes an internal class (not registered in any namespace).
template <class T>
t_class* internal_class(const char* name, void (*dtor)(T*)) {
    zev::detail::free_fn f;
    if (dtor) f = [dtor](t_object* o) { dtor(static_cast<T*>(o)); };
    return zev::detail::class_new_impl(name, zev::detail::instance_type_of<T>(), {}, {},
                                       typeid(void), std::move(f));
}

}  // namespace zev::host

struct t_class {
    t_symbol* name = nullptr;
    t_symbol* name_space = nullptr;  // none until registered
    zev::detail::instance_type type;
    zev::detail::atoms_ctor atoms;
    std::any fixed;
    std::type_index fixed_sig;
    zev::detail::free_fn dtor;
    std::unordered_map<t_symbol*, zev::detail::method_entry> methods;
    std::vector<t_symbol*> method_order;
    std::vector<std::unique_ptr<zev::host::attr_record>> attrs;
    std::unordered_map<t_symbol*, zev::host::attr_record*> attr_by_name;
    // The last answers of the method table by selector, found or not, emptied whenever a
    // method is added: every value change asks a client's class and its observer's class
    // for the same few selectors. Two ways per set, so that two selectors asked in turn
    // (setvalueof and getvalueof in an interpolation) do not evict each other.
    struct method_hit {
        t_symbol* sel = nullptr;
        const zev::detail::method_entry* entry = nullptr;
    };
    static constexpr std::size_t method_sets = 8;
    mutable std::array<std::array<method_hit, 2>, method_sets> method_cache{};
};
