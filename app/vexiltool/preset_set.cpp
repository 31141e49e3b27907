// The plug-in's preset set seen from vexiltool; see preset_set.h.
#include "preset_set.h"

#include <filesystem>
#include <memory>
#include <thread>

#include <zev/dict.h>
#include <zev/document.h>
#include <zev/patcher.h>
#include <zev/queue.h>

#include "frame/vexilstorage.h"
#include "outline_xml.h"
#include "persist/dict.h"
#include "persist/xml.h"
#include "presets/records.h"
#include "presets/slotstore.h"
#include "registry/item.h"
#include "registry/tree.h"

// The cast is unchecked, so the box must hold a vexilstorage object. The set keeps a plain pointer
// to it and must not be used once its patcher is closed.
preset_set::preset_set(t_object* storage_box)
    : x_(static_cast<t_vexilstorage*>(jbox_get_object(storage_box))) {}

std::vector<t_zev_long> preset_set::slots() const {
    std::vector<long> used = x_->usedslots.used(1);
    return {used.begin(), used.end()};
}

bool preset_set::locked(t_zev_long slot) const { return slot_islocked(x_, slot); }

t_symbol* preset_set::slot_name(t_zev_long slot) const {
    t_symbol* name = slotname_get(x_, slot);
    // An empty name counts as no name.
    return name && name->s_name[0] ? name : nullptr;
}

namespace {

// The clients of a sibling list in the writers' order: sorted by priority, through
// sub-patchers and autovexil nodes, skipping items whose client is gone.
void collect_clients(t_itemlist* list, std::vector<t_symbol*>& out) {
    if (!list) return;
    // This reorders the plug-in's own list, even though the callers are const methods.
    itemlist_sort_priority(list);
    for (long i = 0; i < list->size(); ++i) {
        t_vexilitem* item = list->at(i);
        // A sub-patcher node without a client is skipped together with its whole subtree;
        // collect_inactive below still descends into such nodes.
        if (!item->has_client()) continue;
        if (item->is_node()) collect_clients(item->children.get(), out);
        else out.push_back(item->path);
    }
}

void collect_inactive(t_itemlist* list, std::vector<t_symbol*>& out) {
    if (!list) return;
    itemlist_sort_priority(list);
    for (long i = 0; i < list->size(); ++i) {
        t_vexilitem* item = list->at(i);
        // An inactive node is listed itself, ahead of the inactive items below it.
        if (item->has_client() && !item->active) out.push_back(item->path);
        if (item->is_node()) collect_inactive(item->children.get(), out);
    }
}

t_itemlist* top_children(const t_vexilstorage* x) {
    t_vexilitem* top = item_top(x);
    // Null when there is no top item; both collectors take that as an empty list, and text() as
    // nothing to write.
    return top ? top->children.get() : nullptr;
}

}  // namespace

std::vector<t_symbol*> preset_set::clients() const {
    std::vector<t_symbol*> out;
    collect_clients(top_children(x_), out);
    return out;
}

bool preset_set::is_client(t_symbol* path) const {
    const t_vexilitem* item = item_bypath(x_, path);
    return item && !item->is_node() && item->has_client();
}

std::optional<atom_view> preset_set::stored(t_symbol* path, t_zev_long slot) const {
    const t_vexilitem* item = item_bypath(x_, path);
    const t_vexilslot* record = item ? slot_record_find(item, slot) : nullptr;
    // No record gives nullopt, while a record without atoms gives a view of count 0; callers can
    // tell the two apart.
    if (!record) return std::nullopt;
    return atom_view{record->atoms.size(), record->atoms.data()};
}

std::optional<atom_view> preset_set::current(t_symbol* path) const {
    const t_vexilitem* item = item_bypath(x_, path);
    if (!item) return std::nullopt;
    return atom_view{item->value.size(), item->value.data()};
}

std::vector<t_symbol*> preset_set::inactive() const {
    std::vector<t_symbol*> out;
    collect_inactive(top_children(x_), out);
    return out;
}

t_dictionary* preset_set::dict() const { return presets_todict(x_); }

t_object* preset_set::patcher() const { return x_->patcher; }

namespace {

// Sets the storage object's activewritemode as a patch cord would, for one write.
void activewritemode_set(t_vexilstorage* x, long mode) {
    t_atom a;
    atom_setlong(&a, mode);
    typedmess(x, gensym("activewritemode"), 1, &a);
}

}  // namespace

// Both forms need at least a top list. The clientstate argument matters to the XML branch alone.
bool preset_set::text(preset_form form, bool clientstate, std::string* out, std::string* why) const {
    if (!top_children(x_)) {
        *why = "the file names no client, so there is nothing to write";
        return false;
    }
    if (form == preset_form::json) {
        zev::object_ptr<t_dictionary> d(presets_todict(x_));
        if (!d) {
            *why = "the preset dictionary could not be built";
            return false;
        }
        *out = dictionary_tojson(d.get());
        return true;
    }
    // The mode is 1 if the caller asks for the element or some item is inactive. With clientstate
    // false and no inactive item it is 0, so a file that had no such element does not gain one.
    activewritemode_set(x_, clientstate || !inactive().empty() ? 1 : 0);
    bool built = xml_write(x_) == 0 && x_->textbuf;
    // Put back to 1, the value storage_box gives, before the result is looked at, so a failed
    // write does not leave the mode at 0.
    activewritemode_set(x_, 1);
    if (!built) {
        *why = "the XML text could not be built";
        return false;
    }
    // Copied by length before the buffer is released; textlen is then cleared so that it agrees
    // with the empty textbuf.
    out->assign(x_->textbuf.get(), static_cast<std::size_t>(x_->textlen));
    x_->textbuf.reset();
    x_->textlen = 0;
    return true;
}

namespace {

// The patcher document of an outline's level: sub-patchers for nodes with children,
// clients for the others, in the outline's order.
std::shared_ptr<t_document_patcher> outline_patcher(const file_outline& outline, int at) {
    // Recurses once per level, so callers refuse an outline that is too deep before they come
    // here.
    auto p = std::make_shared<t_document_patcher>();
    p->name = gensym("");
    p->title = gensym("");
    for (int i : outline.at(at).children) {
        const file_outline::node& n = outline.at(i);
        t_document_box box;
        box.varname = gensym(n.name);
        // A file that names both "a" and "a::b" gives node a a child, so a becomes a sub-patcher
        // and gets no client box of its own.
        if (n.children.empty()) {
            box.classname = gensym("vexil");
        } else {
            box.classname = gensym("patcher");
            box.patcher = outline_patcher(outline, i);
        }
        p->boxes.push_back(std::move(box));
    }
    return p;
}

// The storage object comes last, so that the clients have the names the file gives
// them; it writes and reads inactive clients, restores nothing by itself and saves
// nothing when closed.
t_document_box storage_box() {
    t_document_box box;
    box.classname = gensym("vexilstorage");
    box.varname = gensym("");
    // Three pairs of attribute name and value; another attribute needs two more atoms here.
    std::vector<t_atom> args(6);
    atom_setsym(&args[0], gensym("@activewritemode"));
    atom_setlong(&args[1], 1);
    atom_setsym(&args[2], gensym("@autorestore"));
    atom_setlong(&args[3], 0);
    atom_setsym(&args[4], gensym("@savemode"));
    atom_setlong(&args[5], 0);
    box.args = std::move(args);
    return box;
}

std::string absolute(const std::string& path) {
    std::error_code ec;
    // lexically_normal works on the text alone: in /tmp, "a/../b.xml" becomes "/tmp/b.xml" whether
    // or not a exists. If the absolute path cannot be had, the name is passed on as given.
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

}  // namespace

bool preset_read(tool_host& host, t_object* box, const std::string& path, read_notes* notes, std::string* why) {
    t_object* x = jbox_get_object(box);
    t_atom name;
    atom_setsym(&name, gensym(absolute(path)));
    typedmess(x, gensym("read"), 1, &name);
    // Queued work is run to its end before the console and the reply are collected.
    zev_run_until_idle();
    std::vector<t_atom> reply;
    *notes = host.take_console(x);
    // Success is a "read" reply of two atoms whose second is 1. Console lines alone do not fail
    // the read: they stay in *notes as warnings, and the last one becomes the reason when the read
    // does fail.
    if (host.take_reply(x, gensym("read"), &reply) && reply.size() == 2 && atom_getlong(&reply[1]) == 1) return true;
    *why = notes->empty() ? "the storage object could not read it" : notes->back();
    return false;
}

namespace {

// The storage object registers its clients in an order of its own; priorities by place
// put each level back into the file's order, which is the order its writers follow.
void outline_order(t_vexilstorage* x, const file_outline& outline, int at, const std::string& above) {
    t_atom av[2];
    for (int i : outline.at(at).children) {
        const file_outline::node& n = outline.at(i);
        std::string path = above.empty() ? n.name : above + "::" + n.name;
        atom_setsym(&av[0], gensym(path));
        // Places count from 0 within one level, and the lists are sorted level by level. For osc
        // with freq and gain, then lfo, the messages are osc 0, osc::freq 0, osc::gain 1, lfo 1.
        atom_setlong(&av[1], static_cast<t_zev_long>(n.place));
        typedmess(x, gensym("priority"), 2, av);
        outline_order(x, outline, i, path);
    }
}

// The box of the storage object of a patcher made of an outline's clients; none, with
// *why, when it cannot be made.
t_object* outline_storage(tool_host& host, const file_outline& outline, std::string* why) {
    std::shared_ptr<t_document_patcher> doc = outline_patcher(outline, file_outline::root);
    doc->boxes.push_back(storage_box());
    t_object* top = host.keep(document_load(*doc));
    // Runs the work queued by loading before the storage object is looked up and sent priorities
    // for its clients.
    zev_run_until_idle();
    std::vector<t_object*> boxes = top ? storage_boxes(top) : std::vector<t_object*>{};
    if (boxes.empty()) {
        *why = "could not make a patcher for it";
        return nullptr;
    }
    outline_order(static_cast<t_vexilstorage*>(jbox_get_object(boxes.front())), outline, file_outline::root, "");
    // The front box is the one added above, since outline_patcher makes just vexil and patcher
    // boxes.
    return boxes.front();
}

// The storage object's own name is whatever its box could get; the file's is kept.
preset_set named_set(t_object* box, const std::string& name) {
    static_cast<t_vexilstorage*>(jbox_get_object(box))->name = gensym(name);
    return preset_set(box);
}

bool load_outline(tool_host& host, const file_outline& outline, const std::string& path, t_object** box,
                  read_notes* notes, std::string* why) {
    *box = outline_storage(host, outline, why);
    // *box stays set when the read fails, so that preset_load can still close that patcher.
    return *box && preset_read(host, *box, path, notes, why);
}

}  // namespace

bool preset_load(tool_host& host, preset_file* f, preset_set* out, read_notes* notes, std::string* why) {
    t_object* box = nullptr;
    if (!f->rest) {
        if (!load_outline(host, f->outline, f->path, &box, notes, why)) return false;
        *out = named_set(box, f->name);
        return true;
    }
    // The thread below adds to f->outline while this one builds a patcher, so the build works on a
    // copy.
    file_outline first = f->outline;
    std::string rest_why;
    bool rest_ok = true, read_ok = true;
    {
        // The jthread joins at the end of this block, which makes rest_ok, rest_why and f->outline
        // ready to read after it. The scan has its own rest_why because load_outline may write
        // *why at the same time.
        std::jthread rest([&] { rest_ok = f->rest->scan_rest(&rest_why); });
        read_ok = load_outline(host, first, f->path, &box, notes, why);
    }
    f->rest.reset();
    // A fault in the rest of the text wins over the result of the read, and its message replaces
    // whatever the read left in *why.
    if (!rest_ok || f->outline.too_deep()) {
        *why = rest_ok ? file_outline::too_deep_error() : rest_why;
        return false;
    }
    // Outlines only grow, so equal sizes mean equal outlines. If the first slot names a and b,
    // first has 3 nodes with the root; a later c makes 4 and calls for a second read.
    if (f->outline.size() != first.size()) {
        // A later slot names clients the first did not: the read starts over with them.
        if (box) host.close(preset_set(box).patcher());
        // This result replaces that of the first read, so a failure there no longer counts.
        read_ok = load_outline(host, f->outline, f->path, &box, notes, why);
    }
    if (!read_ok) return false;
    *out = named_set(box, f->name);
    return true;
}

bool preset_apply(tool_host& host, t_dictionary* d, const std::string& name, preset_set* out, std::string* why) {
    preset_file f;
    preset_outline_dict(d, &f);
    if (f.outline.too_deep()) {
        *why = file_outline::too_deep_error();
        return false;
    }
    t_object* box = outline_storage(host, f.outline, why);
    if (!box) return false;
    t_vexilstorage* x = static_cast<t_vexilstorage*>(jbox_get_object(box));
    presets_fromdict(x, d);
    // Stricter than preset_read: one console line from the storage object is enough to fail, since
    // the dictionary is applied directly and no reply is asked for.
    if (!host.take_console(x).empty()) {
        *why = "the renamed preset set could not be stored";
        return false;
    }
    *out = named_set(box, name);
    return true;
}

std::vector<t_object*> storage_boxes(t_object* patcher) {
    std::vector<t_object*> found;
    t_symbol* cls = gensym("vexilstorage");
    for (t_object* box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        if (jbox_get_zevclass(box) == cls) found.push_back(box);
        long index = 0;
        // object_subpatcher moves index on, so an object with several sub-patchers has them
        // searched in turn. A storage box found at this level precedes those nested in later
        // boxes.
        while (t_object* inner = object_subpatcher(jbox_get_object(box), &index, nullptr)) {
            std::vector<t_object*> below = storage_boxes(inner);
            found.insert(found.end(), below.begin(), below.end());
        }
    }
    return found;
}
