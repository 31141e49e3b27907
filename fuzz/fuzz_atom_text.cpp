// libFuzzer target: the host's atom text reader. Atoms read one by one with readatom
// must be written (as a message buffer renders them) and read again as exactly the same
// atoms, floats bit for bit. The reader is handed C strings (attribute values of a
// preset file), so the input ends at its first NUL.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <zev/text.h>
#include <zev/zev.h>

namespace {

bool same(const t_atom& a, const t_atom& b) {
    if (a.a_type != b.a_type) return false;
    switch (a.a_type) {
        case ZEV_LONG: return a.a_w.w_long == b.a_w.w_long;
        case ZEV_FLOAT: return std::memcmp(&a.a_w.w_float, &b.a_w.w_float, sizeof(float)) == 0;
        case ZEV_SYM: return a.a_w.w_sym == b.a_w.w_sym;
        default: return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    std::vector<t_atom> atoms;
    t_zev_size pos = 0;
    t_atom a;
    while (readatom(text, &pos, &a)) {
        atoms.push_back(a);
        if (pos > text.size()) std::abort();
    }
    zev::object_ptr<t_binbuf> b(binbuf_new());
    t_zev_handle h = newhandle(0);
    t_zev_size length = 0;
    if (!b || !h || binbuf_set(b.get(), nullptr, static_cast<long>(atoms.size()), atoms.data()) ||
        binbuf_totext(b.get(), h, &length))
        std::abort();
    std::vector<t_atom> again;
    text_to_atoms(std::string_view(*h, length), again);
    disposhandle(h);
    if (again.size() != atoms.size()) std::abort();
    for (std::size_t i = 0; i < atoms.size(); ++i)
        if (!same(atoms[i], again[i])) std::abort();
    return 0;
}
