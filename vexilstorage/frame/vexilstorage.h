// The storage object's instance record and the frame's entry points.
//
// One record per vexilstorage box. From construction until the start-up routine ends,
// `loading` is 1: the client tree does not exist yet and messages that need it re-post
// themselves (see waits.h). Fields belong to the subsystem that names them; each
// subsystem's header gives the operations on its own fields.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <zev/protocol.h>
#include <zev/zev.h>

#include "frame/tables.h"
#include "frame/usedslots.h"

struct t_itemlist;
struct t_vexilitem;
class t_recordrelease;
struct t_recordrelease_deleter {
    void operator()(t_recordrelease* r) const;
};

// Frees a host memory block held by a std::unique_ptr.
struct sysmem_block_deleter {
    void operator()(char* p) const { sysmem_freeptr(p); }
};

// The attribute `outputmode`: which client values leave through the dump outlet. The
// quiet modes count as none while the object itself sets a client's value.
enum t_outputmode : char {
    output_none,
    output_every,            // every change a client reports
    output_differing,        // only changes that differ from the cached value
    output_every_quiet,
    output_differing_quiet,
};
inline bool outputmode_quiet(char mode) { return mode == output_every_quiet || mode == output_differing_quiet; }

// The attribute `greedy`: who keeps a client that several storage objects are offered.
enum t_greedy : char {
    greedy_off,   // only when no storage object of the same level took it
    greedy_on,    // also then, and storage objects below pass their clients on
    greedy_own,   // only clients in the own patcher; no sub-patchers are walked
};

// The attribute `savemode`: when the preset file is saved without being asked.
enum t_savemode : char {
    save_never,
    save_on_close,         // on close, with a dialog
    save_with_patcher,     // when the patcher is saved
    save_on_close_current, // on close, into the current file (else as on close)
};

// The attribute `activewritemode`: whether the files carry the inactive clients, and
// whether reading an XML file applies them.
enum t_activewritemode : char {
    active_ignored,
    active_written_applied,
    active_applied,
    active_written,
};
inline bool activewritemode_writes(char mode) { return mode == active_written_applied || mode == active_written; }
inline bool activewritemode_applies(char mode) { return mode == active_written_applied || mode == active_applied; }

struct t_vexilstorage : t_object {
    // --- configuration: the attributes, set by messages, creation arguments and the
    // box dictionary; chars hold flags or the small codes above.
    t_symbol* name = nullptr;  // the storage name (attribute "name")
    char autorestore = 1;
    char outputmode = output_none;
    char greedy = greedy_off;
    char flat = 0;
    char autovexil_vis = 0;
    char savemode = save_on_close;
    char changemode = 0;
    char notifymode = 0;
    char autowatch = 0;
    char backupmode = 0;       // how many backups a write keeps
    char activewritemode = active_ignored;
    char dirty = 0;            // mark the patcher modified on changes
    char subscribemode = 0;
    char fileusagemode = 0;
    char paraminitmode = 0;

    // --- persistent state: what the object holds for as long as it lives.
    t_object* patcher = nullptr;   // the patcher that holds the box
    t_object* box = nullptr;       // our own box, known from start-up on
    t_symbol* filename = nullptr;  // default file name, with the current format's extension
    t_symbol* givenfile = nullptr; // a file name given at creation or to autorestore, or none

    t_object* clientwin = nullptr;  // open window shells, none while closed
    t_object* storagewin = nullptr;

    // The client registry: the root list (holding the top item) once start-up built it,
    // and the tables over its items.
    std::unique_ptr<t_itemlist> clienttree;
    t_aliastable aliastable;
    t_lookuptable lookuptable;
    std::uint64_t lookupepoch = 1;  // moves on with every change of lookuptable
    t_sending sending;              // none between value sends
    t_pathtable pathtable;
    // The items observing each client object, while they do. A box can stand for several
    // clients (a plain one and attribute ones, whose lookup entries are keyed by their
    // attribute objects): it stays observed while any of them does, and its going finds
    // them all here.
    std::unordered_map<t_object*, std::vector<t_vexilitem*>> clientitems;
    std::vector<t_symbol*> subscriptions;

    // The slot store: which slots exist and their names (the values live in the items),
    // the current recall position and the last stored slot.
    t_usedslots usedslots;
    std::vector<t_slotname> slotnames;
    t_zev_long currentslot = -1;
    t_zev_long interpslot = -1;
    t_atom position[3] = {};
    long positioncount = 1;
    t_zev_long laststored = -1;
    char edited = 0;       // clients changed since the last store or recall
    // The slots and weights of the last recallmulti, as long and float atoms in turn;
    // empty once the position changes (a plain or interpolated recall, a store).
    std::vector<t_atom> mix;
    char changereset = 1;  // the next recall serves every client, changed or not

    // The current file and its format, and whether the preset set changed since it was
    // read or written.
    t_symbol* currentfile = nullptr;
    short currentpath = 0;
    char xmlformat = 0;  // 1 XML, 0 JSON
    char unsaved = 0;

    // Persistence: the preset dictionary last exchanged with the parameter system, and
    // the watcher of the current file.
    zev::object_ptr<t_dictionary> paramdict;
    zev::object_ptr<t_object> watcher;
    char paramenabled = 0;  // parameter_enable as last seen in notify

    zev::qelem_ptr prestartqelem;  // the two steps of the deferred start-up
    zev::qelem_ptr startqelem;
    zev::qelem_ptr rescanqelem;    // client rescan on the low-priority thread
    zev::qelem_ptr refreshqelem;   // sets `flat` to its own value
    // The preset set a read replaced, freed a slice per turn after the reply.
    std::unique_ptr<t_recordrelease, t_recordrelease_deleter> oldrecords;
    zev::qelem_ptr releaseqelem;

    // --- transient state, each valid only while the operation it names runs. The XML
    // reader's state is the reader's own (persist/xml_read.cpp), not the record's.
    char loading = 1;        // from construction until the start-up routine ends
    char building = 0;       // while the client tree is walked
    char nesting = 0;        // while re-walking because a storage object registered as our client
    char recalling = 0;      // while a plain recall serves the clients
    char renumbering = 0;    // while renumber moves the slots
    char autorestoring = 0;  // while the start-up read of the autorestore file runs
    char namepending = 0;    // while loading: the name was set before the box was known
    // A value received while loading (a dictionary or an atom array), until start-up
    // applies it.
    zev::object_ptr<t_object> heldvalue;
    // The XML writer's text, from xml_write until the file command has written it.
    std::unique_ptr<char, sysmem_block_deleter> textbuf;
    long textlen = 0;
};

// Marks the patcher modified when the attribute `dirty` is on.
void mark_modified(t_vexilstorage* x);
// Whether two storage names match: the same symbol, or texts that agree up to a "["
// in both, or one a prefix of the other that continues with "[".
bool name_matches(t_symbol* a, t_symbol* b);
