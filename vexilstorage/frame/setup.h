// How the subsystems add their messages and attributes to the vexilstorage class.
//
// Each subsystem's setup adds what it implements, wherever it likes; the frame then
// registers everything with the host in the documented order of the message table and
// of the attribute table (message_table.cpp), so that the order does not depend on
// which subsystem happens to be set up first.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/vexilstorage.h"

// The setup of each subsystem: its internal classes, then its messages and attributes.
void registry_setup(t_class* c);
void presets_setup(t_class* c);
void persist_setup(t_class* c);
void windows_setup(t_class* c);

using t_class_entry = std::function<void(t_class*)>;

// Adds a message or an attribute: add runs with the class when its turn comes. A name
// given twice keeps the last entry.
void message_entry_add(const char* name, t_class_entry add);
void attribute_entry_add(const char* name, t_class_entry add);

// A message of the class, added as class_addmethod adds it once its turn comes.
template <class F>
void message_add(t_class*, F fn, const char* name, e_zev_kind kind) {
    message_entry_add(name, [fn, name, kind](t_class* c) { class_addmethod(c, fn, name, kind); });
}

// An attribute setter's flag: 1 when the first atom's long is nonzero, else 0 (0 with
// no atoms).
inline char attr_flag(long ac, t_atom* av) { return ac > 0 && atom_getlong(av) != 0 ? 1 : 0; }

// A char attribute with its default text and, when given, its setter; more is added to
// the attribute (a clip range, properties) by more.
void char_attr_add(const char* name, char t_vexilstorage::*field, const char* def,
                   attr_setter<t_vexilstorage> set = nullptr,
                   std::function<void(t_object*)> more = nullptr);

// Registers every message and attribute added so far, in the documented order, and
// forgets them; log, when given, receives the message names as registered. Answers the
// number of entries that the documented order does not name or that nothing added
// (those the order does not name are registered last).
long class_entries_register(t_class* c, std::vector<std::string>* log = nullptr);

// The documented order.
const std::vector<std::string_view>& message_table_order();
const std::vector<std::string_view>& attribute_table_order();
// The messages of the vexilstorage class as they were registered.
const std::vector<std::string>& messages_registered();
