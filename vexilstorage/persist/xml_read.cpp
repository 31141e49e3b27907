// The XML preset file's reader: expat element handlers that build slots through the
// slot store's own operations.
//
// The reader's stack holds, for each understood element open now, the item it stands
// for (or none): the slot element the top item, a patcher element its sub-patcher node,
// a vexil element its client. Children are found through the nodes' name index, never by
// scanning siblings. Elements opened deeper than the stack holds are ignored with all
// they contain, and so are their ends.
#include <algorithm>
#include <cassert>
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
#include "presets/slotstore.h"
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

// The client found at a place of the last slot element, under its parent node.
struct t_xmlclient {
    const t_vexilitem* parent;
    t_vexilitem* item;
};

// The reader's state while one text is parsed: xml_parse makes it, hands it to expat as
// the handlers' user data, and drops it when the parse ends, so nothing of a read
// outlives it.
struct t_xmlreader {
    t_vexilstorage* x = nullptr;
    // For each understood element open now, the item it stands for (or none); the
    // block is a host memory block of stack_depth entries.
    std::unique_ptr<char, sysmem_block_deleter> block;
    t_vexilitem** stack = nullptr;
    long depth = 0;
    long overflow = 0;          // elements opened beyond the stack's depth, ignored
    // The slot element being read: its number (-1 between slot elements), lock and name
    // (empty between), and whether the slot is marked used yet.
    t_zev_long slot = -1;
    long lock = 0;
    t_symbol* slotname = nullptr;
    char marked = 0;
    long slotsahead = 0;        // slot elements not yet read, room for a client's records
    // The clients the last slot element named, by their place in it: the slots of a
    // file name their clients in one order, so a name is usually found without lookup.
    std::vector<t_xmlclient> clients;
    std::size_t place = 0;      // the place of the next vexil element in its slot
    char nomem = 0;             // a value could not be stored
    // 1 only between the first applied path element of a clientstate element and its end.
    char activereset = 0;
};

t_xmlreader* self(void* p) { return static_cast<t_xmlreader*>(p); }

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

t_vexilitem* parent(const t_xmlreader* r) { return r->depth > 0 ? r->stack[r->depth - 1] : nullptr; }

// The element handler counts what opens beyond the stack instead of pushing it.
void push(t_xmlreader* r, t_vexilitem* entry) {
    assert(r->depth >= 0 && r->depth < stack_depth);
    r->stack[r->depth++] = entry;
}

void pop(t_xmlreader* r) {
    if (r->depth > 0) r->stack[--r->depth] = nullptr;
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

void slot_start(t_xmlreader* r, const char** atts) {
    t_vexilstorage* x = r->x;
    t_vexilitem* entry = nullptr;
    r->place = 0;
    r->marked = 0;
    for (; atts[0]; atts += 2) {
        if (!std::strcmp(atts[0], "number")) {
            long long n = read_number(atts[1]);
            // Every slot a store can make, up to the largest long, reads back.
            if (n < 1 || n > INT_MAX) {
                object_error(x, "bad preset slot number");
            } else if (t_vexilitem* top = item_top(x); top && top->children) {
                r->slot = static_cast<t_zev_long>(n);
                entry = top;
            }
        } else if (!std::strcmp(atts[0], "name")) {
            if (r->slot > 0) r->slotname = gensym(atts[1]);
        } else if (!std::strcmp(atts[0], "lock")) {
            if (read_number(atts[1]) != 0) r->lock = 1;
        }
    }
    push(r, entry);
}

void patcher_start(t_xmlreader* r, const char** atts) {
    t_vexilitem* entry = nullptr;
    for (; atts[0]; atts += 2)
        if (!std::strcmp(atts[0], "name")) entry = child_named(parent(r), atts[1], false);
    push(r, entry);
}

// Stores a value text into the client's records for the slot being read.
void store_value(t_xmlreader* r, t_vexilitem* client, const char* text) {
    t_atom small[8];
    std::vector<t_atom> large;
    long n = 0;
    std::string_view view(text);
    t_zev_size pos = 0;
    t_atom a;
    while (readatom(view, &pos, &a)) {
        if (n < 8) small[n] = a;
        else {
            if (large.empty()) large.assign(small, small + 8);
            large.push_back(a);
        }
        ++n;
    }
    if (!client->slotrecords) item_records_reserve(client, static_cast<std::size_t>(std::max(r->slotsahead, 1L)));
    if (!r->marked) r->marked = slot_mark_used(r->x, r->slot);
    if (!r->marked || !record_append_copy(client, r->slot, n, n <= 8 ? small : large.data()))
        r->nomem = 1;
}

// child_named through the autovexils, answered from the client found at this place of
// the last slot when it has this parent and name.
t_vexilitem* client_named(t_xmlreader* r, const char* name) {
    const t_vexilitem* node = parent(r);
    std::size_t place = r->place++;
    if (place < r->clients.size()) {
        const t_xmlclient& known = r->clients[place];
        if (known.parent == node && !std::strcmp(known.item->name->s_name, name)) return known.item;
    }
    t_vexilitem* client = child_named(node, name, true);
    if (!client) return nullptr;
    if (place < r->clients.size())
        r->clients[place] = {node, client};
    else if (place == r->clients.size())
        r->clients.push_back({node, client});
    return client;
}

void vexil_start(t_xmlreader* r, const char** atts) {
    t_vexilitem* entry = nullptr;
    t_vexilitem* client = nullptr;
    for (; atts[0]; atts += 2) {
        if (!std::strcmp(atts[0], "name")) {
            client = client_named(r, atts[1]);
        } else if (!std::strcmp(atts[0], "value") && client && r->slot >= 0) {
            store_value(r, client, atts[1]);
            entry = client;
        }
    }
    push(r, entry);
}

void make_all_active(t_vexilstorage* x) {
    t_itemlist* root = x->clienttree.get();
    for (long i = 0, n = root->size(); i < n; ++i) item_set_active(x, root->at(i), true);
}

void path_start(t_xmlreader* r, const char** atts) {
    t_vexilstorage* x = r->x;
    t_vexilitem* item = nullptr;
    for (; atts[0]; atts += 2) {
        if (!std::strcmp(atts[0], "name")) {
            item = x->clienttree ? item_bypath(x, gensym(atts[1])) : nullptr;
        } else if (!std::strcmp(atts[0], "active") && activewritemode_applies(x->activewritemode)) {
            if (!r->activereset && x->clienttree) {
                make_all_active(x);
                r->activereset = 1;
            }
            long long v = read_number(atts[1]);
            if (item) {
                item_set_active(x, item, v != 0);
                mark_modified(x);
                change_rows(x);
            }
        }
    }
    push(r, nullptr);
}

void slot_end(t_xmlreader* r) {
    t_vexilstorage* x = r->x;
    pop(r);
    if (r->slotsahead > 0) --r->slotsahead;
    if (r->slot >= 0) {
        if (slot_mark_used(x, r->slot)) {
            // The name goes first: naming refuses a locked slot.
            slot_setname(x, r->slot, r->slotname);
            if (r->lock) slot_setlock(x, r->slot, true);
        } else {
            r->nomem = 1;
        }
    }
    r->slot = -1;
    r->lock = 0;
    r->marked = 0;
    r->slotname = vsym.empty;
}

void xml_start(void* p, const char* name, const char** atts) {
    t_xmlreader* r = self(p);
    element e = element_of(name);
    if (e == element::other) return;
    if (r->overflow > 0 || r->depth >= stack_depth) {
        ++r->overflow;
        return;
    }
    switch (e) {
        case element::slot: slot_start(r, atts); break;
        case element::patcher: patcher_start(r, atts); break;
        case element::vexil: vexil_start(r, atts); break;
        case element::clientstate: push(r, nullptr); break;
        case element::path: path_start(r, atts); break;
        case element::other: break;
    }
}

void xml_end(void* p, const char* name) {
    t_xmlreader* r = self(p);
    element e = element_of(name);
    if (e == element::other) return;
    if (r->overflow > 0) {
        --r->overflow;
        return;
    }
    if (e == element::slot) {
        slot_end(r);
        return;
    }
    pop(r);
    if (e == element::clientstate) r->activereset = 0;
}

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
    t_xmlreader reader;
    t_xmlreader* r = &reader;
    r->x = x;
    r->slotname = vsym.empty;
    XML_SetElementHandler(parser.get(), xml_start, xml_end);
    XML_SetUserData(parser.get(), r);
    r->block.reset(sysmem_newptrclear(sizeof(t_vexilitem*) * stack_depth));
    if (!r->block) {
        object_error(x, "could not allocate memory for stack");
        return -1;
    }
    r->stack = reinterpret_cast<t_vexilitem**>(r->block.get());
    r->slotsahead = slot_tags(text, len);
    long result = 1;
    if (!parse_all(parser.get(), text, len)) {
        object_error(x, "error reading file at byte offset %d / %s",
                     static_cast<int>(XML_GetCurrentByteIndex(parser.get())),
                     XML_ErrorString(XML_GetErrorCode(parser.get())));
        result = 0;
    }
    // A value left out for want of memory makes the read incomplete, not a success.
    if (r->nomem) {
        object_error(x, "could not allocate memory for preset value");
        result = 0;
    }
    return result;
}
