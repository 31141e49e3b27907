// Message buffers and the C-style text calls over the atom text form.
//
// Every block handed out comes from sysmem so that the caller frees it the host's
// way; a call that cannot get its block changes nothing it was given.
#include <cstring>
#include <string>
#include <vector>

#include "text_form.h"
#include "zev/text.h"

namespace {

struct binbuf_body : t_binbuf {
    std::vector<t_atom> atoms;
};

binbuf_body* binbuf_ctor();

t_class* binbuf_class() {
    static t_class* c = [] {
        t_class* k = class_new<binbuf_body>("binbuf", &binbuf_ctor,
                                            static_cast<void (*)(binbuf_body*)>(nullptr));
        class_register(ZEV_CLASS_NOBOX, k);
        return k;
    }();
    return c;
}

binbuf_body* binbuf_ctor() { return object_alloc<binbuf_body>(binbuf_class()); }

const binbuf_body* as_binbuf(const t_binbuf* b) {
    if (!b || !object_valid(b) || b->o_class != binbuf_class()) return nullptr;
    return static_cast<const binbuf_body*>(b);
}

}  // namespace

t_binbuf* binbuf_new() { return binbuf_ctor(); }

t_zev_err binbuf_set(t_binbuf* b, t_symbol* s, long ac, const t_atom* av) {
    auto* body = const_cast<binbuf_body*>(as_binbuf(b));
    if (!body || ac < 0 || (ac > 0 && !av)) return ZEV_ERR_GENERIC;
    body->atoms.clear();
    if (s) {
        t_atom sel;
        atom_setsym(&sel, s);
        body->atoms.push_back(sel);
    }
    body->atoms.insert(body->atoms.end(), av, av + ac);
    return ZEV_ERR_NONE;
}

t_zev_err binbuf_totext(const t_binbuf* b, t_zev_handle h, t_zev_size* size) {
    if (size) *size = 0;
    const binbuf_body* body = as_binbuf(b);
    if (!body || !h || !size) return ZEV_ERR_GENERIC;
    std::string text;
    zev::text_detail::append_atoms_text(text, static_cast<long>(body->atoms.size()), body->atoms.data(), true);
    if (sysmem_resizehandle(h, text.size() + 1) != ZEV_ERR_NONE) return ZEV_ERR_OUT_OF_MEM;
    std::memcpy(*h, text.c_str(), text.size() + 1);
    *size = text.size();
    return ZEV_ERR_NONE;
}

t_zev_err atom_setparse(long* ac, t_atom** av, const char* text) {
    if (!ac || !av) return ZEV_ERR_GENERIC;
    std::vector<t_atom> atoms;
    text_to_atoms(text ? std::string_view(text) : std::string_view(), atoms);
    auto n = static_cast<long>(atoms.size());
    if (*av) {
        if (n > *ac) return ZEV_ERR_GENERIC;
    } else if (n > 0) {
        auto* block = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * atoms.size()));
        if (!block) return ZEV_ERR_OUT_OF_MEM;
        *av = block;
    }
    if (n > 0) std::memcpy(static_cast<void*>(*av), atoms.data(), sizeof(t_atom) * atoms.size());
    *ac = n;
    return ZEV_ERR_NONE;
}

t_zev_err atom_gettext(long ac, const t_atom* av, long* textsize, char** text, long flags) {
    if (!textsize || !text || ac < 0 || (ac > 0 && !av)) return ZEV_ERR_GENERIC;
    // One text kept per thread, as a writer of files asks this of every value; what a
    // rare long value made it grow to is given back at the next call.
    static thread_local std::string out;
    constexpr std::size_t kept = 4096;
    if (out.capacity() > kept) std::string().swap(out);
    out.clear();
    zev::text_detail::append_atoms_text(out, ac, av, (flags & ZEV_TEXT_QUOTE) != 0);
    auto need = static_cast<long>(out.size() + 1);
    if (*text) {
        if (need > *textsize) {
            if (*textsize > 0) **text = '\0';
            return ZEV_ERR_GENERIC;
        }
    } else {
        char* block = sysmem_newptr(out.size() + 1);
        if (!block) return ZEV_ERR_OUT_OF_MEM;
        *text = block;
    }
    std::memcpy(*text, out.c_str(), out.size() + 1);
    *textsize = need;
    return ZEV_ERR_NONE;
}
