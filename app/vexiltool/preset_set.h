// The preset set of one storage object, as the plug-in holds it after reading a file:
// what vexiltool shows, compares, checks and writes. This is the one place where the
// tool looks into the plug-in's records; everything else goes through it.
//
// A file is read in one of two ways. preset_load makes a patcher of exactly the clients
// the file names (preset_file's outline) with a storage object, and reads the file into
// it: the file's whole content, as the plug-in takes it. preset_read reads a file into a
// storage object of a patcher document, as check does: what that patcher would take.
// Both read through the storage object's own read message.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <zev/zev.h>

#include "preset_file.h"
#include "tool_host.h"

struct t_vexilstorage;

// A stored or current value, in place: valid while the set is unchanged.
struct atom_view {
    long ac = 0;
    const t_atom* av = nullptr;
};

class preset_set {
public:
    preset_set() = default;
    explicit preset_set(t_object* storage_box);

    // Used slot numbers, ascending.
    std::vector<t_zev_long> slots() const;
    bool locked(t_zev_long slot) const;
    // The slot's name, or none.
    t_symbol* slot_name(t_zev_long slot) const;
    // The path names of the clients, in the order the plug-in writes them.
    std::vector<t_symbol*> clients() const;
    // Whether path names a client item (not a sub-patcher) that has a client.
    bool is_client(t_symbol* path) const;
    // The stored value of a client for a slot (the first record of the slot), or none
    // when it has no record for it.
    std::optional<atom_view> stored(t_symbol* path, t_zev_long slot) const;
    // A client's current value as the storage object last fetched it.
    std::optional<atom_view> current(t_symbol* path) const;
    // The inactive items the plug-in would list, in its order.
    std::vector<t_symbol*> inactive() const;
    // The whole file text of a form, built by the plug-in's writers; false with *why
    // when there is nothing to write or the writer failed. An XML text has a
    // clientstate element when an item is inactive or clientstate asks for one.
    bool text(preset_form form, bool clientstate, std::string* out, std::string* why) const;
    // The preset dictionary (the caller's), inactive items included; none on failure.
    t_dictionary* dict() const;
    // The patcher the set's storage object sits in (for tool_host::close).
    t_object* patcher() const;

private:
    t_vexilstorage* x_ = nullptr;
};

// Warnings the plug-in gave while reading (its console errors of a read that went
// through), for the caller to pass on.
using read_notes = std::vector<std::string>;

// Makes a patcher of the clients f names, reads f into its storage object and gives the
// set in *out. false with *why when the read failed.
// An XML file whose outline is not complete (f->rest) is read into a patcher of what
// the outline holds so far while the outline is finished on another thread; when that
// finds more clients, the file is read again into a patcher of them all.
bool preset_load(tool_host& host, preset_file* f, preset_set* out, read_notes* notes, std::string* why);
// Makes a patcher of the clients a preset dictionary names and applies the dictionary
// to its storage object, whose name becomes name; false with *why.
bool preset_apply(tool_host& host, t_dictionary* d, const std::string& name, preset_set* out, std::string* why);
// Reads the file at path into the storage object in box (a patcher's); false with *why.
bool preset_read(tool_host& host, t_object* box, const std::string& path, read_notes* notes, std::string* why);
// The boxes of storage objects in patcher and the patchers below it, in box order.
std::vector<t_object*> storage_boxes(t_object* patcher);
