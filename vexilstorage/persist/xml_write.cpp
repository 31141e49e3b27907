// The XML preset file's writer.
//
// The whole text is built in `textbuf`, a host block that starts at 256 bytes and
// doubles, and is written to the file in one piece by the file commands. Lines are
// appended piece by piece rather than formatted in a fixed line buffer, so names and
// values of any length are written whole. Once the buffer cannot grow, or a value
// cannot be rendered, nothing more is appended and the write ends with -1: a text that
// lacks part of the preset set must not replace a whole file.
#include <charconv>
#include <cstring>
#include <string_view>

#include "frame/symbols.h"
#include "persist/xml.h"
#include "registry/tree.h"

namespace {

constexpr std::size_t text_initial = 256;

bool active_mode_writes(const t_vexilstorage* x) { return x->activewritemode == 1 || x->activewritemode == 3; }

// Calls out(piece, length) for the pieces of text with " & < > replaced. Tabs and line
// ends become character references too: a parser gives them back as spaces otherwise,
// and a symbol holding one would not read back as itself.
template <class Out>
void escape_pieces(const char* text, std::size_t len, Out&& out) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < len; ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
            case '"': entity = "&quot;"; break;
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '\t': entity = "&#9;"; break;
            case '\n': entity = "&#10;"; break;
            case '\r': entity = "&#13;"; break;
            default: continue;
        }
        if (i > run) out(text + run, i - run);
        out(entity, std::strlen(entity));
        run = i + 1;
    }
    if (len > run) out(text + run, len - run);
}

// One write in progress: the text buffer lives in x, the value renderer here.
struct writer {
    t_vexilstorage* x;
    zev::object_ptr<t_binbuf> values;
    t_handle valuetext = nullptr;
    bool failed = false;

    explicit writer(t_vexilstorage* owner) : x(owner) {}
    writer(const writer&) = delete;
    writer& operator=(const writer&) = delete;
    ~writer() {
        if (valuetext) disposhandle(valuetext);
    }

    bool grow(std::size_t need) {
        std::size_t cap = sysmem_ptrsize(x->textbuf.get());
        if (need < cap) return true;
        while (need >= cap) cap *= 2;
        char* bigger = sysmem_resizeptr(x->textbuf.get(), cap);
        if (!bigger) {
            error("error resizing write buffer");
            return false;
        }
        (void)x->textbuf.release();
        x->textbuf.reset(bigger);
        return true;
    }

    void put(const char* s, std::size_t k) {
        if (failed) return;
        auto len = static_cast<std::size_t>(x->textlen);
        if (!grow(len + k)) {
            failed = true;
            return;
        }
        char* buf = x->textbuf.get();
        std::memcpy(buf + len, s, k);
        buf[len + k] = '\0';
        x->textlen += static_cast<long>(k);
    }
    void put(std::string_view s) { put(s.data(), s.size()); }
    void put_escaped(const char* s, std::size_t k) {
        escape_pieces(s, k, [this](const char* p, std::size_t n) { put(p, n); });
    }
    void put_escaped(t_symbol* s) { put_escaped(s->s_name, std::strlen(s->s_name)); }
    void put_number(long n) {
        char digits[24];
        auto r = std::to_chars(digits, digits + sizeof digits, n);
        put(digits, static_cast<std::size_t>(r.ptr - digits));
    }
    void put_indent(long depth) {
        static constexpr char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
        constexpr long room = sizeof tabs - 1;
        for (long n = depth + 2; n > 0; n -= room) put(tabs, static_cast<std::size_t>(n < room ? n : room));
    }

    void put_value(const t_vexilslot* r) {
        t_ptr_size size = 0;
        if (binbuf_set(values.get(), nullptr, r->atoms.size(), r->atoms.data()) != MAX_ERR_NONE ||
            binbuf_totext(values.get(), valuetext, &size) != MAX_ERR_NONE) {
            object_error(x, "error resolving binbuf to text");
            failed = true;
            return;
        }
        put_escaped(*valuetext, size);
    }

    void client_line(const t_vexilitem* item, long depth, t_atom_long s) {
        put_indent(depth);
        put("<vexil name = \"");
        put_escaped(item->name);
        put("\" value = \"");
        const t_vexilslot* r = slot_record_find(item, s);
        if (r && !r->atoms.empty()) put_value(r);
        put("\" />\n");
    }

    void client_lines(t_itemlist* list, long depth, t_atom_long s) {
        itemlist_sort_priority(list);
        for (long i = 0, n = list->size(); i < n && !failed; ++i) {
            t_vexilitem* item = list->at(i);
            if (!item->has_client()) continue;
            if (!item->children) {
                client_line(item, depth, s);
            } else if (item->isautovexil) {
                client_lines(item->children.get(), depth, s);
            } else {
                put_indent(depth);
                put("<patcher name = \"");
                put_escaped(item->name);
                put("\">\n");
                client_lines(item->children.get(), depth + 1, s);
                put_indent(depth);
                put("</patcher>\n");
            }
        }
    }

    void path_lines(t_itemlist* list) {
        itemlist_sort_priority(list);
        for (long i = 0, n = list->size(); i < n && !failed; ++i) {
            t_vexilitem* item = list->at(i);
            if (item->has_client() && !item->active) {
                put("\t\t<path name = \"");
                put_escaped(item->path);
                put("\" active = \"0\" />\n");
            }
            if (item->children) path_lines(item->children.get());
        }
    }

    void slot(t_itemlist* top, t_atom_long s) {
        put("\t<slot number = \"");
        put_number(s);
        put("\"");
        if (slot_islocked(x, s)) put(" lock = \"1\"");
        t_symbol* name = slotname_get(x, s);
        if (name && name != vsym.empty) {
            put(" name = \"");
            put_escaped(name);
            put("\"");
        }
        put(">\n");
        client_lines(top, 0, s);
        put("\t</slot>\n");
    }

    void file(t_itemlist* top) {
        put("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n<vexilstorage name = \"");
        put_escaped(x->name ? x->name : vsym.empty);
        put("\">\n");
        for (long s = 1, n = x->usedslots.length(); s < n && !failed; ++s)
            if (slot_isused(x, s)) slot(top, s);
        if (active_mode_writes(x)) {
            put("\t<clientstate>\n");
            path_lines(top);
            put("\t</clientstate>\n");
        }
        put("</vexilstorage>\n\n");
    }
};

}  // namespace

char* xml_escape(const char* text, long* len) {
    auto n = static_cast<std::size_t>(*len);
    std::size_t grown = 0;
    escape_pieces(text, n, [&grown](const char*, std::size_t k) { grown += k; });
    if (grown == n) return nullptr;
    char* out = sysmem_newptrclear(grown + 1);
    if (!out) return nullptr;
    std::size_t at = 0;
    escape_pieces(text, n, [&](const char* p, std::size_t k) {
        std::memcpy(out + at, p, k);
        at += k;
    });
    *len = static_cast<long>(grown);
    return out;
}

bool text_append(t_vexilstorage* x, const char* s) {
    if (!x->textbuf) return false;
    writer w(x);
    w.put(s, std::strlen(s));
    return !w.failed;
}

long xml_write(t_vexilstorage* x) {
    t_vexilitem* top = item_top(x);
    if (!top || !top->children) return 0;
    x->textbuf.reset(sysmem_newptr(text_initial));
    x->textlen = 0;
    writer w(x);
    w.values.reset(binbuf_new());
    w.valuetext = newhandle(0);
    if (!x->textbuf || !w.values || !w.valuetext) {
        x->textbuf.reset();
        object_error(x, "could not allocate text buffer");
        return -1;
    }
    x->textbuf.get()[0] = '\0';
    w.file(top->children.get());
    if (!w.failed) return 0;
    x->textbuf.reset();
    x->textlen = 0;
    return -1;
}
