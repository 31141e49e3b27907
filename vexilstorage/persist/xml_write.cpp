// The XML preset file's writer.
//
// The text is built in `textbuf`, a host block that doubles as it needs to. Written to a
// file, it goes out in pieces of a few hundred KB as it is rendered, so that the text
// stays in cache and no fresh memory the size of the file is faulted in; for the
// callers that want it whole (xml_write) it is built whole. Lines are
// appended piece by piece rather than formatted in a fixed line buffer, so names and
// values of any length are written whole. Once the buffer cannot grow, or a value
// cannot be rendered, nothing more is appended and the write ends with -1: a text that
// lacks part of the preset set must not replace a whole file. So does a name or value
// holding what XML 1.0 cannot hold (a control character other than tab and line ends,
// bytes that are no UTF-8 character): the file would not read back at all.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frame/symbols.h"
#include "persist/xml.h"
#include "presets/records.h"
#include "presets/slotstore.h"
#include "registry/tree.h"

namespace {

constexpr std::size_t text_initial = 256;
// A piece goes out once it reaches this, well inside the core's own cache.
constexpr std::size_t piece_bytes = std::size_t{256} << 10;

// The length of the character XML 1.0 can hold that starts at s (n bytes there), or 0:
// a control character other than tab and line ends, a malformed UTF-8 sequence, a
// surrogate, U+FFFE or U+FFFF.
std::size_t xml_char_length(const unsigned char* s, std::size_t n) {
    unsigned char c = s[0];
    if (c < 0x80) return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
    auto follows = [&](std::size_t k, unsigned char lo = 0x80, unsigned char hi = 0xbf) {
        return k < n && s[k] >= lo && s[k] <= hi;
    };
    if (c >= 0xc2 && c <= 0xdf) return follows(1) ? 2 : 0;
    if (c >= 0xe0 && c <= 0xef) {
        bool lead = c == 0xe0 ? follows(1, 0xa0) : c == 0xed ? follows(1, 0x80, 0x9f) : follows(1);
        if (!lead || !follows(2)) return 0;
        return c == 0xef && s[1] == 0xbf && s[2] >= 0xbe ? 0 : 3;
    }
    if (c >= 0xf0 && c <= 0xf4) {
        bool lead = c == 0xf0 ? follows(1, 0x90) : c == 0xf4 ? follows(1, 0x80, 0x8f) : follows(1);
        return lead && follows(2) && follows(3) ? 4 : 0;
    }
    return 0;
}

// Calls out(piece, length) for the pieces of text with " & < > replaced. Tabs and line
// ends become character references too: a parser gives them back as spaces otherwise,
// and a symbol holding one would not read back as itself. False, when the text holds
// what XML cannot hold, at the first such byte (the pieces before it are out).
template <class Out>
bool escape_pieces(const char* text, std::size_t len, Out&& out) {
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
            default: {
                auto c = static_cast<unsigned char>(text[i]);
                if (c >= 0x20 && c < 0x80) continue;
                std::size_t k = xml_char_length(reinterpret_cast<const unsigned char*>(text) + i, len - i);
                if (k == 0) return false;
                i += k - 1;
                continue;
            }
        }
        if (i > run) out(text + run, i - run);
        out(entity, std::strlen(entity));
        run = i + 1;
    }
    if (len > run) out(text + run, len - run);
    return true;
}

// A name for the console with what XML cannot hold shown as \xNN.
std::string visible(const char* s) {
    std::string out;
    auto* p = reinterpret_cast<const unsigned char*>(s);
    for (std::size_t i = 0, n = std::strlen(s); i < n;) {
        std::size_t k = xml_char_length(p + i, n - i);
        if (k == 0 || p[i] < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", p[i]);
            out += hex;
            ++i;
            continue;
        }
        out.append(s + i, k);
        i += k;
    }
    return out;
}

// A slot's client lines are the same lines for every slot but for the values: the
// tree is laid out once per write as a list of pieces, each a fixed text (patcher lines)
// or a client's line up to its value.
struct piece {
    const t_vexilitem* client;  // none for a fixed text
    std::string text;
    const t_vexilitem* refused = nullptr;  // an item whose name XML cannot hold
};

bool escape_into(std::string& out, const char* s) {
    return escape_pieces(s, std::strlen(s), [&out](const char* p, std::size_t n) { out.append(p, n); });
}

std::string indent(long depth) { return std::string(static_cast<std::size_t>(depth + 2), '\t'); }

// The pieces of a sibling list at depth d, sorted in place by ascending priority as
// recall sorts it; items whose client is gone are left out with all below them.
void lay_out(t_itemlist* list, long depth, std::vector<piece>& out) {
    itemlist_sort_priority(list);
    for (long i = 0, n = list->size(); i < n; ++i) {
        t_vexilitem* item = list->at(i);
        if (!item->has_client()) continue;
        if (item->children && item->isautovexil) {
            lay_out(item->children.get(), depth, out);
            continue;
        }
        std::string line = indent(depth) + (item->children ? "<patcher name = \"" : "<vexil name = \"");
        const t_vexilitem* refused = escape_into(line, item->name->s_name) ? nullptr : item;
        if (!item->children) {
            out.push_back({item, line + "\" value = \"", refused});
            continue;
        }
        out.push_back({nullptr, line + "\">\n", refused});
        lay_out(item->children.get(), depth + 1, out);
        out.push_back({nullptr, indent(depth) + "</patcher>\n"});
    }
}

// Slots are written in blocks; within a block each client's records are looked up slot
// after slot, so that its index stays at hand, and then the lines go out slot by slot.
constexpr std::size_t slots_per_block = 64;

// Whether the text of these atoms may go into the file as it is: numbers are written
// without any of the characters that need a reference.
bool all_numbers(long ac, const t_atom* av) {
    return std::all_of(av, av + ac, [](const t_atom& a) { return a.a_type == ZEV_LONG || a.a_type == ZEV_FLOAT; });
}

// One write in progress: the text buffer lives in x, the value renderer here.
struct writer {
    t_vexilstorage* x;
    const t_textsink* sink;  // none: the text is built whole
    zev::object_ptr<t_binbuf> values;
    t_zev_handle valuetext = nullptr;
    std::size_t cap = 0;  // of the text buffer, kept here as every piece asks for it
    bool failed = false;

    writer(t_vexilstorage* owner, const t_textsink* out)
        : x(owner), sink(out), cap(sysmem_ptrsize(owner->textbuf.get())) {}
    writer(const writer&) = delete;
    writer& operator=(const writer&) = delete;
    ~writer() {
        if (valuetext) disposhandle(valuetext);
    }

    // Room for need bytes and the NUL after them.
    bool grow(std::size_t need) {
        if (need < cap) return true;
        std::size_t bigger_cap = cap;
        while (need >= bigger_cap) bigger_cap *= 2;
        char* bigger = sysmem_resizeptr(x->textbuf.get(), bigger_cap);
        if (!bigger) {
            error("error resizing write buffer");
            return false;
        }
        (void)x->textbuf.release();
        x->textbuf.reset(bigger);
        cap = bigger_cap;
        return true;
    }

    // Hands the text so far to the sink and starts the next piece.
    void flush() {
        if (failed || x->textlen == 0) return;
        if (!(*sink)(x->textbuf.get(), static_cast<std::size_t>(x->textlen))) failed = true;
        x->textlen = 0;
    }

    // Room for k more bytes at the end of the text; none once the write has failed.
    char* room(std::size_t k) {
        if (sink && static_cast<std::size_t>(x->textlen) + k > piece_bytes) flush();
        if (failed) return nullptr;
        if (grow(static_cast<std::size_t>(x->textlen) + k)) return x->textbuf.get() + x->textlen;
        failed = true;
        return nullptr;
    }

    void put(const char* s, std::size_t k) {
        if (char* p = room(k)) {
            std::memcpy(p, s, k);
            x->textlen += static_cast<long>(k);
        }
    }
    void put(std::string_view s) { put(s.data(), s.size()); }
    // False when XML cannot hold the text: the caller refuses the write.
    bool put_escaped(const char* s, std::size_t k) {
        return escape_pieces(s, k, [this](const char* p, std::size_t n) { put(p, n); });
    }
    bool put_escaped(t_symbol* s) { return put_escaped(s->s_name, std::strlen(s->s_name)); }
    // Ends the write for a text XML cannot hold, saying whose it is.
    void refuse(const std::string& whose) {
        if (failed) return;
        failed = true;
        object_error(x, "XML cannot hold a character of %s", whose.c_str());
    }
    static std::string client_text(const char* what, const t_vexilitem* client, t_zev_long slot) {
        std::string text = std::string("the ") + what + " of client " + visible(client->path->s_name);
        return slot >= 0 ? text + " in slot " + std::to_string(slot) : text;
    }
    void put_number(long n) {
        char digits[24];
        auto r = std::to_chars(digits, digits + sizeof digits, n);
        put(digits, static_cast<std::size_t>(r.ptr - digits));
    }

    // The value in the host's text form of atoms: in the text or a local buffer when it
    // fits, else through a message buffer.
    void put_value(const t_vexilslot* r, const t_vexilitem* client, t_zev_long slot) {
        constexpr long local_size = 512;
        // Numbers go straight into the text: there is nothing in them to replace.
        bool numbers = all_numbers(r->atoms.size(), r->atoms.data());
        char local[local_size];
        char* text = numbers ? room(local_size) : local;
        long length = local_size;
        if (text &&
            atom_gettext(r->atoms.size(), r->atoms.data(), &length, &text, ZEV_TEXT_QUOTE) == ZEV_ERR_NONE) {
            if (numbers)
                x->textlen += length - 1;
            else if (!put_escaped(local, static_cast<std::size_t>(length - 1)))
                refuse(client_text("value", client, slot));
            return;
        }
        if (failed) return;
        t_zev_size size = 0;
        if (binbuf_set(values.get(), nullptr, r->atoms.size(), r->atoms.data()) != ZEV_ERR_NONE ||
            binbuf_totext(values.get(), valuetext, &size) != ZEV_ERR_NONE) {
            object_error(x, "error resolving binbuf to text");
            failed = true;
            return;
        }
        if (!put_escaped(*valuetext, size)) refuse(client_text("value", client, slot));
    }

    void slot_start(t_zev_long s) {
        put("\t<slot number = \"");
        put_number(s);
        put("\"");
        if (slot_islocked(x, s)) put(" lock = \"1\"");
        t_symbol* name = slotname_get(x, s);
        if (name && name != vsym.empty) {
            put(" name = \"");
            if (!put_escaped(name)) refuse("the name of slot " + std::to_string(s));
            put("\"");
        }
        put(">\n");
    }

    // The slots of one block; records[j * clients + k] is client k's record of slot j.
    void slot_block(const std::vector<piece>& pieces, const t_zev_long* slots, std::size_t count,
                    std::vector<const t_vexilslot*>& records) {
        auto clients = static_cast<std::size_t>(
            std::count_if(pieces.begin(), pieces.end(), [](const piece& p) { return p.client != nullptr; }));
        records.assign(count * clients, nullptr);
        std::size_t k = 0;
        for (const piece& p : pieces) {
            if (!p.client) continue;
            for (std::size_t j = 0; j < count; ++j) records[j * clients + k] = slot_record_find(p.client, slots[j]);
            ++k;
        }
        for (std::size_t j = 0; j < count && !failed; ++j) {
            slot_start(slots[j]);
            k = 0;
            for (const piece& p : pieces) {
                if (p.refused) refuse(client_text("name", p.refused, slots[j]));
                put(p.text);
                if (!p.client) continue;
                const t_vexilslot* r = records[j * clients + k++];
                if (r && !r->atoms.empty()) put_value(r, p.client, slots[j]);
                put("\" />\n");
            }
            put("\t</slot>\n");
        }
    }

    void path_lines(t_itemlist* list) {
        itemlist_sort_priority(list);
        for (long i = 0, n = list->size(); i < n && !failed; ++i) {
            t_vexilitem* item = list->at(i);
            if (item->has_client() && !item->active) {
                put("\t\t<path name = \"");
                if (!put_escaped(item->path)) refuse(client_text("name", item, -1));
                put("\" active = \"0\" />\n");
            }
            if (item->children) path_lines(item->children.get());
        }
    }

    void file(t_itemlist* top) {
        put("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n<vexilstorage name = \"");
        if (!put_escaped(x->name ? x->name : vsym.empty)) refuse("the storage name");
        put("\">\n");
        std::vector<piece> pieces;
        lay_out(top, 0, pieces);
        std::vector<t_zev_long> slots;
        for (long s : x->usedslots.used(1)) slots.push_back(s);
        std::vector<const t_vexilslot*> records;
        for (std::size_t b = 0; b < slots.size() && !failed; b += slots_per_block)
            slot_block(pieces, slots.data() + b, std::min(slots_per_block, slots.size() - b), records);
        if (activewritemode_writes(x->activewritemode)) {
            put("\t<clientstate>\n");
            path_lines(top);
            put("\t</clientstate>\n");
        }
        put("</vexilstorage>\n\n");
        if (sink) flush();
    }
};

}  // namespace

namespace {

long render(t_vexilstorage* x, const t_textsink* sink) {
    t_vexilitem* top = item_top(x);
    if (!top || !top->children) return 0;
    x->textbuf.reset(sysmem_newptr(sink ? piece_bytes + text_initial : text_initial));
    x->textlen = 0;
    writer w(x, sink);
    w.values.reset(binbuf_new());
    w.valuetext = newhandle(0);
    if (!x->textbuf || !w.values || !w.valuetext) {
        x->textbuf.reset();
        object_error(x, "could not allocate text buffer");
        return -1;
    }
    w.file(top->children.get());
    if (!w.failed && !sink) {
        x->textbuf.get()[x->textlen] = '\0';
        return 0;
    }
    x->textbuf.reset();
    x->textlen = 0;
    return w.failed ? -1 : 0;
}

}  // namespace

long xml_write(t_vexilstorage* x) { return render(x, nullptr); }

long xml_write_to(t_vexilstorage* x, const t_textsink& out) { return render(x, &out); }
