/*
 * Builds one patcher on first use and keeps it, with its storage object and client boxes, in
 * file-level pointers for the life of the process. Every later caller works on that same tree, so
 * state from one input stays until the store is emptied. The random fill empties the store, sets
 * client values directly, then drives the storage object with text messages as a patch would.
 */
#include "harness.h"

#include <cstring>
#include <random>
#include <vector>

#include <zev/host.h>

#include "kit/kit.h"
#include "life/lifecycle.h"
#include "presets/presets.h"
#include "presets/slotstore.h"
#include "registry/tree.h"

namespace {

t_object* top = nullptr;
t_vexilstorage* storage = nullptr;
// Holds boxes, not the objects inside them, so a value must go through jbox_get_object first.
std::vector<t_object*> clients;

t_object* box(t_object* p, const char* cls, const char* varname) {
    return jpatcher_newbox(p, gensym(cls), 0, nullptr, gensym(varname), nullptr);
}

t_object* inner(t_object* b) {
    long index = 0;
    return object_subpatcher(jbox_get_object(b), &index, nullptr);
}

// The text must start with a word, since the first atom is read as the message selector. Running
// until idle lets queued work finish before the next message.
void send(const std::string& text) {
    std::vector<t_atom> av;
    text_to_atoms(text, av);
    typedmess(storage, atom_getsym(&av[0]), static_cast<long>(av.size()) - 1, av.data() + 1);
    zev_run_until_idle();
}

t_atom random_atom(std::mt19937& rng) {
    static const char* words[] = {"", "a b", "\"q\"", "<&>", "3", "x;y", "caf\xc3\xa9", "tab\there", "inf"};
    t_atom a;
    switch (rng() % 3) {
        case 0: atom_setlong(&a, static_cast<t_zev_long>(rng())); break;
        case 1: atom_setsym(&a, gensym(words[rng() % (sizeof words / sizeof *words)])); break;
        default: {
            float f;
            do {
                std::uint32_t bits = rng();
                // Draws again on NaN, the one value unequal to itself; infinities pass.
                std::memcpy(&f, &bits, sizeof f);
            } while (f != f);
            atom_setfloat(&a, rng() % 2 ? f : static_cast<float>(rng() % 1000) / 8.0f);
        }
    }
    return a;
}

}  // namespace

t_vexilstorage* fuzz_storage() {
    if (storage) return storage;
    kit_register();
    vexilstorage_register();
    zev_set_console_sink([](const t_console_line&) {});
    top = jpatcher_new(gensym("fuzz"), nullptr, nullptr);
    t_atom args[5];
    atom_setsym(&args[0], gensym("presets"));
    atom_setsym(&args[1], gensym("@autorestore"));
    atom_setlong(&args[2], 0);
    atom_setsym(&args[3], gensym("@savemode"));
    atom_setlong(&args[4], 0);
    t_object* s = jpatcher_newbox(top, gensym("vexilstorage"), 5, args, gensym("presets"), nullptr);
    storage = static_cast<t_vexilstorage*>(jbox_get_object(s));
    t_object* sub = inner(box(top, "patcher", "sub"));
    t_object* deep = inner(box(sub, "patcher", "deep"));
    t_object* av = inner(box(top, "patcher", "av"));
    clients = {box(top, "vexil", "a"), box(top, "vexil", "b"), box(sub, "vexil", "c"), box(deep, "vexil", "d"),
               box(av, "numbox", "n")};
    box(av, "autovexil", "");
    zev_run_until_idle();
    return storage;
}

void fuzz_store_empty(t_vexilstorage* x) {
    slotnames_clear(x);
    records_clear_all(x->clienttree.get());
    x->usedslots.make();
    // Undoes an earlier "active ... 0", which would otherwise carry over into the next preset set.
    items_walk(x->clienttree.get(), [](t_vexilitem* item) { item->active = 1; });
}

void fuzz_store_random(t_vexilstorage* x, unsigned seed) {
    fuzz_store_empty(x);
    std::mt19937 rng(seed);
    for (int slot = 0, n = 1 + static_cast<int>(rng() % 4); slot < n; ++slot) {
        for (t_object* c : clients) {
            // Zero to three atoms, so a client may be given an empty value.
            std::vector<t_atom> value(rng() % 4);
            for (t_atom& a : value) a = random_atom(rng);
            object_setvalueof(jbox_get_object(c), static_cast<long>(value.size()), value.data());
        }
        // Numbers from 1 to 20 can repeat, so four rounds may fill fewer than four slots.
        std::string number = std::to_string(1 + rng() % 20);
        send("store " + number);
        if (rng() % 2) send("slotname " + number + " name" + number);
        if (rng() % 3 == 0) send("lock " + number + " 1");
    }
    // The cast comes before the subtraction so that 0 gives -1 instead of wrapping round as
    // unsigned.
    send("priority b " + std::to_string(static_cast<int>(rng() % 3) - 1));
    send("activewritemode 1");
    if (rng() % 2) send("active sub::deep 0");
}
