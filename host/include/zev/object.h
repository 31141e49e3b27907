// Classes, objects and message dispatch.
//
// Every host object derives from t_object. A class knows the C++ type of its
// instances: object_alloc<T> constructs a T in host memory and fills the header, and
// object_free runs the class's free method, then ~T, then releases the memory.
//
// Methods are registered with an argument kind. Public kinds (none, long, float,
// optional long, list) can be sent from a patch cord (typedmess). Private methods
// (ZEV_PRIVATE) have fixed C++ signatures; the host stores them type-erased and checks the
// caller's argument types on every object_method call: a mismatch is a programming
// error and stops the process with a message naming the class and the selector.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "zev/atom.h"

struct t_class;

struct t_object {
    t_class* o_class = nullptr;
    std::uint32_t o_magic = 0;  // the host's mark of a live object
};

// The namespaces classes are registered in.
t_symbol* class_box_namespace();    // "box"
t_symbol* class_nobox_namespace();  // "nobox"
#define ZEV_CLASS_BOX class_box_namespace()
#define ZEV_CLASS_NOBOX class_nobox_namespace()

namespace zev::detail {

// What the host needs to make and unmake instances of a C++ type.
struct instance_type {
    std::type_index type;
    std::size_t size;
    std::size_t align;
    void (*construct)(void*);  // placement-constructs the instance
    void (*destroy)(void*);    // runs its destructor
};

template <class T>
instance_type instance_type_of() {
    static_assert(std::is_base_of_v<t_object, T>, "instances derive from t_object");
    return {typeid(T), sizeof(T), alignof(T), [](void* p) { ::new (p) T(); },
            [](void* p) { static_cast<T*>(p)->~T(); }};
}

using atoms_ctor = std::function<t_object*(t_symbol*, long, t_atom*)>;
using free_fn = std::function<void(t_object*)>;

t_class* class_new_impl(const char* name, const instance_type& type, atoms_ctor atoms,
                        std::any fixed, std::type_index fixed_sig, free_fn dtor);
void* object_alloc_impl(t_class* c, std::type_index type);

// A method entry as the dispatcher sees it.
struct method_entry;
const method_entry* method_find(const t_object* o, t_symbol* sel);
const std::any& method_erased(const method_entry* m);
// The method behind m when the signature sig (a type_info of the caller's library) was
// found to be its own by the last check, else none; method_verify records a check.
const void* method_verified(const method_entry* m, const std::type_info& sig);
void method_verify(const method_entry* m, const std::type_info& sig, const void* target);
[[noreturn]] void signature_fault(const t_object* o, t_symbol* sel, const char* what);

// Public kinds are invoked through one uniform entry; private ones only by signature.
using typed_invoker = std::function<void(t_object*, t_symbol*, long, t_atom*)>;
void class_addmethod_impl(t_class* c, const char* name, e_zev_kind kind, std::any erased,
                          typed_invoker typed);

template <class R>
std::intptr_t result_of(R r) {
    if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<std::intptr_t>(r);
    else
        return static_cast<std::intptr_t>(r);
}

template <class... P>
using erased_method = std::function<std::intptr_t(t_object*, P...)>;

const std::any* class_fixed_ctor(t_symbol* name_space, t_symbol* classname);

// Calls m, the method o answers for sel, once the argument types are found to be its
// own; a mismatch stops the process.
template <class... A>
std::intptr_t method_invoke(t_object* o, const method_entry* m, t_symbol* sel, A... args) {
    using method = erased_method<A...>;
    const std::type_info& sig = typeid(method);
    auto* f = static_cast<const method*>(method_verified(m, sig));
    if (!f) {
        f = std::any_cast<method>(&method_erased(m));
        if (!f) signature_fault(o, sel, "arguments do not match the method");
        method_verify(m, sig, f);
    }
    return (*f)(o, args...);
}

}  // namespace zev::detail

// A box class takes its creation atoms: new(selector, count, atoms) -> T* or none.
template <class T>
t_class* class_new(const char* name, T* (*ctor)(t_symbol*, long, t_atom*), void (*dtor)(T*)) {
    zev::detail::free_fn f;
    if (dtor) f = [dtor](t_object* o) { dtor(static_cast<T*>(o)); };
    return zev::detail::class_new_impl(
        name, zev::detail::instance_type_of<T>(),
        [ctor](t_symbol* s, long ac, t_atom* av) -> t_object* { return ctor(s, ac, av); }, {},
        typeid(void), std::move(f));
}

// A nobox class takes fixed arguments: object_new(ZEV_CLASS_NOBOX, name, args...) must pass
// exactly these types.
template <class T, class... A>
t_class* class_new(const char* name, T* (*ctor)(A...), void (*dtor)(T*)) {
    zev::detail::free_fn f;
    if (dtor) f = [dtor](t_object* o) { dtor(static_cast<T*>(o)); };
    std::function<t_object*(A...)> fixed = [ctor](A... a) -> t_object* { return ctor(a...); };
    return zev::detail::class_new_impl(name, zev::detail::instance_type_of<T>(), {},
                                       std::any(std::move(fixed)),
                                       typeid(std::function<t_object*(A...)>), std::move(f));
}

// Registers a method. The signature must fit the kind: ZEV_NONE fn(T*), ZEV_LONG and
// ZEV_OPTLONG fn(T*, t_zev_long), ZEV_FLOAT fn(T*, double), ZEV_LIST fn(T*, t_symbol*,
// long, t_atom*); ZEV_PRIVATE takes any signature and any result (void, a number or a
// pointer). A mismatch of kind and signature stops the process.
template <class T, class R, class... A>
void class_addmethod(t_class* c, R (*fn)(T*, A...), const char* name, e_zev_kind kind) {
    using zev::detail::erased_method;
    erased_method<A...> erased = [fn](t_object* o, A... a) -> std::intptr_t {
        if constexpr (std::is_void_v<R>) {
            fn(static_cast<T*>(o), a...);
            return 0;
        } else {
            return zev::detail::result_of(fn(static_cast<T*>(o), a...));
        }
    };
    zev::detail::typed_invoker typed;
    if (kind != ZEV_PRIVATE) {
        if constexpr (sizeof...(A) == 0) {
            if (kind == ZEV_NONE)
                typed = [fn](t_object* o, t_symbol*, long, t_atom*) { fn(static_cast<T*>(o)); };
        } else if constexpr (std::is_same_v<std::tuple<A...>, std::tuple<t_zev_long>>) {
            if (kind == ZEV_LONG || kind == ZEV_OPTLONG)
                typed = [fn](t_object* o, t_symbol*, long ac, t_atom* av) {
                    fn(static_cast<T*>(o), ac > 0 ? atom_getlong(av) : 0);
                };
        } else if constexpr (std::is_same_v<std::tuple<A...>, std::tuple<double>>) {
            if (kind == ZEV_FLOAT)
                typed = [fn](t_object* o, t_symbol*, long ac, t_atom* av) {
                    fn(static_cast<T*>(o), ac > 0 ? atom_getfloat(av) : 0.0);
                };
        } else if constexpr (std::is_same_v<std::tuple<A...>, std::tuple<t_symbol*, long, t_atom*>>) {
            if (kind == ZEV_LIST)
                typed = [fn](t_object* o, t_symbol* s, long ac, t_atom* av) {
                    fn(static_cast<T*>(o), s, ac, av);
                };
        }
        if (!typed) zev::detail::signature_fault(nullptr, gensym(name), "kind does not fit the signature");
    }
    zev::detail::class_addmethod_impl(c, name, kind, std::any(std::move(erased)), std::move(typed));
}

// Registers a class in "box" or "nobox"; 0 on success.
t_zev_err class_register(t_symbol* name_space, t_class* c);
// The class registered under a name, or none.
t_class* class_findbyname(t_symbol* name_space, t_symbol* classname);

// Makes a zeroed instance of T (its members default-constructed) with the header
// filled; none when the allocation fails or c is not a class of T.
template <class T>
T* object_alloc(t_class* c) {
    return static_cast<T*>(zev::detail::object_alloc_impl(c, typeid(T)));
}

// Makes an object of a nobox class with fixed arguments; none when there is no such
// class or its constructor fails. The argument types must be the constructor's.
template <class... A>
t_object* object_new(t_symbol* name_space, t_symbol* classname, A... args) {
    const std::any* ctor = zev::detail::class_fixed_ctor(name_space, classname);
    if (!ctor) return nullptr;
    auto* f = std::any_cast<std::function<t_object*(A...)>>(ctor);
    if (!f) zev::detail::signature_fault(nullptr, classname, "constructor arguments do not match");
    return (*f)(args...);
}

// Makes an object of a box class from atoms, outside any box; none on failure.
t_object* object_new_typed(t_symbol* name_space, t_symbol* classname, long ac, t_atom* av);

// Sends the free notification to the object's observers, runs the class's free
// method, releases the object's extension and memory. None is ignored.
void object_free(t_object* o);
// Whether o is a live host object; safe for any pointer, freed ones included.
bool object_valid(const void* o);

t_symbol* object_classname(const t_object* o);
// Whether the object's class is named classname.
bool object_classname_compare(const t_object* o, t_symbol* classname);

// Whether the object answers sel (a method, or a public message); none when not.
const void* zgetfn(const t_object* o, t_symbol* sel);
// The messages a patch cord can send the object: its public methods and its attributes,
// sorted by name ("anything" left out); empty for none. For completion at a prompt.
std::vector<t_symbol*> object_messages(const t_object* o);

// Calls a method with fixed arguments; 0 when the object does not answer it. The
// argument types must be the method's: a mismatch stops the process.
template <class... A>
std::intptr_t object_method(t_object* o, t_symbol* sel, A... args) {
    if (!o) return 0;
    const zev::detail::method_entry* m = zev::detail::method_find(o, sel);
    if (!m) return 0;
    return zev::detail::method_invoke(o, m, sel, args...);
}

// The pointer result of a private method.
template <class P>
P* object_method_ptr(t_object* o, t_symbol* sel, auto... args) {
    return reinterpret_cast<P*>(object_method(o, sel, args...));
}

// Sends a message with atoms as a patch cord would: the method of that name, else the
// attribute of that name (its setter), else the class's "anything" method. ZEV_ERR_GENERIC
// when nothing answered.
t_zev_err typedmess(t_object* o, t_symbol* sel, long ac, t_atom* av);
// Said by a class's "anything" method while it runs for typedmess, when it takes
// nothing of the message sel (a name it knows nothing of): that typedmess then answers
// ZEV_ERR_GENERIC, as when nothing answered, so that the sender can tell its user. The
// method still does what it does (nothing, as a rule). Outside such a call, or for
// another object or selector, it does nothing.
void zev_refuse_message(t_object* x, t_symbol* sel);
// The same message parsed from text ("store 3", "name osc").
t_zev_err object_method_parse(t_object* o, t_symbol* sel, const char* text);

// A client's value, through its getvalueof / setvalueof methods. getvalueof: when *av is
// none the host allocates (caller frees with sysmem_freeptr); ZEV_ERR_GENERIC when the
// object has no value.
t_zev_err object_getvalueof(t_object* o, long* ac, t_atom** av);
t_zev_err object_setvalueof(t_object* o, long ac, t_atom* av);
