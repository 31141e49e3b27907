// The XML preset file's reader: expat element handlers that build slots through the
// slot store's own operations.
//
// `xmlstack` holds, for each understood element open now, the item it stands for (or
// none): the slot element the top item, a patcher element its sub-patcher node, a vexil
// element its client. Children are found through the nodes' name index, never by
// scanning siblings. Elements opened deeper than the stack holds are ignored with all
// they contain, and so are their ends.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <zev/xml.h>

#include "frame/changes.h"
#include "frame/symbols.h"
#include "persist/xml.h"
#include "presets/records.h"
#include "registry/settings.h"
#include "registry/tree.h"

namespace {

constexpr long stack_depth = 512;

enum class element { other, slot, patcher, vexil, clientstate, path };

element element_of(const char* name) {
    if (!std::strcmp(name, "vexil")) return element::vexil;
    if (!std::strcmp(name, "slot")) return element::slot;
    if (!std::strcmp(name, "patcher")) return element::patcher;
    if (!std::strcmp(name, "path")) return element::path;
    if (!std::strcmp(name, "clientstate")) return element::clientstate;
    return element::other;
}

t_vexilstorage* self(void* p) { return static_cast<t_vexilstorage*>(p); }

// A decimal integer as sscanf's "%ld" reads it (0 when there is none), held to the
// range of a long atom so that a huge number cannot pass for another one.
long long read_number(const char* text) {
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    if (errno == ERANGE || n > INT_MAX) return LLONG_MAX;
    return n < INT_MIN ? LLONG_MIN : n;
}

t_vexilitem* parent(const t_vexilstorage* x) { return x->xmldepth > 0 ? x->xmlstack[x->xmldepth - 1] : nullptr; }

void push(t_vexilstorage* x, t_vexilitem* entry) { x->xmlstack[x->xmldepth++] = entry; }

void pop(t_vexilstorage* x) {
    if (x->xmldepth > 0) x->xmlstack[--x->xmldepth] = nullptr;
}

// The child of a node named name, else the first such child below its autovexil nodes.
t_vexilitem* child_named(const t_vexilitem* node, const char* name, bool through_autovexils) {
    if (!node || !node->children) return nullptr;
    t_symbol* s = gensym(name);
    if (t_vexilitem* child = itemlist_byname(node->children.get(), s)) return child;
    if (!through_autovexils) return nullptr;
    for (const t_vexilitem* av : node->children->autovexils)
        if (t_vexilitem* child = itemlist_byname(av->children.get(), s)) return child;
    return nullptr;
}

void slot_start(t_vexilstorage* x, const char** atts) {
    t_vexilitem* entry = nullptr;
    x->xmlplace = 0;
    x->xmlmarked = 0;
    for (; atts[0]; atts += 2) {
        if (!std::strcmp(atts[0], "number")) {
            long long n = read_number(atts[1]);
            // The slot table holds slot numbers below the largest long (its length is a long).
            if (n < 1 || n >= INT_MAX) {
                object_error(x, "bad preset slot number");
            } else if (t_vexilitem* top = item_top(x); top && top->children) {
                x->xmlslot = static_cast<t_atom_long>(n);
                entry = top;
            }
        } else if (!std::strcmp(atts[0], "name")) {
            if (x->xmlslot > 0) x->xmlslotname = gensym(atts[1]);
        } else if (!std::strcmp(atts[0], "lock")) {
            if (read_number(atts[1]) != 0) x->xmllock = 1;
        }
    }
    push(x, entry);
}

void patcher_start(t_vexilstorage* x, const char** atts) {
    t_vexilitem* entry = nullptr;
    for (; atts[0]; atts += 2)
        if (!std::strcmp(atts[0], "name")) entry = child_named(parent(x), atts[1], false);
    push(x, entry);
}

// Stores a value text into the client's records for the slot being read.
void store_value(t_vexilstorage* x, t_vexilitem* client, const char* text) {
    t_atom small[8];
    std::vector<t_atom> large;
    long n = 0;
    std::string_view view(text);
    t_ptr_size pos = 0;
    t_atom a;
    while (readatom(view, &pos, &a)) {
        if (n < 8) small[n] = a;
        else {
            if (large.empty()) large.assign(small, small + 8);
            large.push_back(a);
        }
        ++n;
    }
    if (!client->slotrecords) item_records_reserve(client, static_cast<std::size_t>(std::max(x->xmlslotsahead, 1L)));
    if (!x->xmlmarked) x->xmlmarked = slot_mark_used(x, x->xmlslot);
    if (!x->xmlmarked || !record_append_copy(client, x->xmlslot, n, n <= 8 ? small : large.data()))
        x->xmlnomem = 1;
}

// child_named through the autovexils, answered from the client found at this place of
// the last slot when it has this parent and name.
t_vexilitem* client_named(t_vexilstorage* x, const char* name) {
    const t_vexilitem* node = parent(x);
    std::size_t place = x->xmlplace++;
    if (place < x->xmlclients.size()) {
        const t_xmlclient& known = x->xmlclients[place];
        if (known.parent == node && !std::strcmp(known.item->name->s_name, name)) return known.item;
    }
    t_vexilitem* client = child_named(node, name, true);
    if (!client) return nullptr;
    if (place < x->xmlclients.size())
        x->xmlclients[place] = {node, client};
    else if (place == x->xmlclients.size())
        x->xmlclients.push_back({node, client});
    return client;
}

void vexil_start(t_vexilstorage* x, const char** atts) {
    t_vexilitem* entry = nullptr;
    t_vexilitem* client = nullptr;
    for (; atts[0]; atts += 2) {
        if (!std::strcmp(atts[0], "name")) {
            client = client_named(x, atts[1]);
        } else if (!std::strcmp(atts[0], "value") && client && x->xmlslot >= 0) {
            store_value(x, client, atts[1]);
            entry = client;
        }
    }
    push(x, entry);
}

void make_all_active(t_vexilstorage* x) {
    t_itemlist* root = x->clienttree.get();
    for (long i = 0, n = root->size(); i < n; ++i) item_set_active(x, root->at(i), true);
}

void path_start(t_vexilstorage* x, const char** atts) {
    t_vexilitem* item = nullptr;
    for (; atts[0]; atts += 2) {
        if (!std::strcmp(atts[0], "name")) {
            item = x->clienttree ? item_bypath(x, gensym(atts[1])) : nullptr;
        } else if (!std::strcmp(atts[0], "active") && activewritemode_applies(x->activewritemode)) {
            if (!x->xmlactivereset && x->clienttree) {
                make_all_active(x);
                x->xmlactivereset = 1;
            }
            long long v = read_number(atts[1]);
            if (item) {
                item_set_active(x, item, v != 0);
                mark_modified(x);
                change_rows(x);
            }
        }
    }
    push(x, nullptr);
}

void slot_end(t_vexilstorage* x) {
    pop(x);
    if (x->xmlslotsahead > 0) --x->xmlslotsahead;
    if (x->xmlslot >= 0) {
        if (slot_mark_used(x, x->xmlslot)) {
            // The name goes first: naming refuses a locked slot.
            slot_setname(x, x->xmlslot, x->xmlslotname);
            if (x->xmllock) slot_setlock(x, x->xmlslot, true);
        } else {
            x->xmlnomem = 1;
        }
    }
    x->xmlslot = -1;
    x->xmllock = 0;
    x->xmlmarked = 0;
    x->xmlslotname = vsym.empty;
}

}  // namespace

void xml_start(void* p, const char* name, const char** atts) {
    t_vexilstorage* x = self(p);
    element e = element_of(name);
    if (e == element::other) return;
    if (x->xmloverflow > 0 || x->xmldepth >= stack_depth) {
        ++x->xmloverflow;
        return;
    }
    switch (e) {
        case element::slot: slot_start(x, atts); break;
        case element::patcher: patcher_start(x, atts); break;
        case element::vexil: vexil_start(x, atts); break;
        case element::clientstate: push(x, nullptr); break;
        case element::path: path_start(x, atts); break;
        case element::other: break;
    }
}

void xml_end(void* p, const char* name) {
    t_vexilstorage* x = self(p);
    element e = element_of(name);
    if (e == element::other) return;
    if (x->xmloverflow > 0) {
        --x->xmloverflow;
        return;
    }
    if (e == element::slot) {
        slot_end(x);
        return;
    }
    pop(x);
    if (e == element::clientstate) x->xmlactivereset = 0;
}

namespace {

// The slot elements of a text, near enough: its "<slot" tags. Only a hint for room.
long slot_tags(const char* text, std::size_t len) {
    std::string_view rest(text, len);
    long n = 0;
    for (std::size_t at = rest.find("<slot"); at != std::string_view::npos; at = rest.find("<slot", at + 5)) ++n;
    return n;
}

struct parser_deleter {
    void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

// XML_Parse takes an int length: a longer text goes in pieces, the last one final.
bool parse_all(XML_Parser p, const char* text, std::size_t len) {
    constexpr std::size_t piece = INT_MAX / 2;
    while (len > piece) {
        if (XML_Parse(p, text, static_cast<int>(piece), 0) == XML_STATUS_ERROR) return false;
        text += piece;
        len -= piece;
    }
    return XML_Parse(p, text, static_cast<int>(len), 1) != XML_STATUS_ERROR;
}

}  // namespace

long xml_parse(t_vexilstorage* x, const char* text, std::size_t len) {
    std::unique_ptr<XML_ParserStruct, parser_deleter> parser(zev_xml_parser_create());
    if (!parser) {
        object_error(x, "could not allocate memory for parser");
        return -1;
    }
    XML_SetElementHandler(parser.get(), xml_start, xml_end);
    XML_SetUserData(parser.get(), x);
    std::unique_ptr<char, sysmem_block_deleter> stack(sysmem_newptrclear(sizeof(t_vexilitem*) * stack_depth));
    if (!stack) {
        object_error(x, "could not allocate memory for stack");
        return -1;
    }
    x->xmlstack = reinterpret_cast<t_vexilitem**>(stack.get());
    x->xmldepth = 0;
    x->xmloverflow = 0;
    x->xmlnomem = 0;
    x->xmlmarked = 0;
    x->xmlslotsahead = slot_tags(text, len);
    x->xmlplace = 0;
    // A file that ended inside its clientstate must not spare the next one its reset.
    x->xmlactivereset = 0;
    long result = 1;
    if (!parse_all(parser.get(), text, len)) {
        object_error(x, "error reading file at byte offset %d / %s",
                     static_cast<int>(XML_GetCurrentByteIndex(parser.get())),
                     XML_ErrorString(XML_GetErrorCode(parser.get())));
        result = 0;
    }
    // A value left out for want of memory makes the read incomplete, not a success.
    if (x->xmlnomem) {
        object_error(x, "could not allocate memory for preset value");
        result = 0;
    }
    x->xmlstack = nullptr;
    x->xmldepth = 0;
    x->xmloverflow = 0;
    x->xmlactivereset = 0;
    x->xmlslotsahead = 0;
    // The clients found belong to this read: the tree may change before the next.
    x->xmlclients.clear();
    x->xmlclients.shrink_to_fit();
    return result;
}
