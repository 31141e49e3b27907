// The process-wide symbols: interned once by the plug-in's registration and compared by
// identity or sent as selectors everywhere else. Every part of the plug-in, the windows
// included, reaches its words here and nowhere else.
#pragma once

#include <zev/atom.h>

struct vs_symbols {
    // class and message words
    t_symbol *vexil, *isvexil, *vexilstorage, *autovexil, *vexil_new, *autovexil_new, *bubble_now,
        *isgreedy, *getp, *getn, *patcher, *bpatcher, *subpatcher, *parentpatcher, *swarm,
        *resolvename, *getattachtab, *getassoc, *getindex, *title, *invisible,
        *autovexil_notify_new, *autovexil_notify_free, *default_active, *default_priority,
        *default_interp, *parameter_enable, *paraminitmode, *savemode, *autorestore, *name,
        *flat, *dumpout, *notify, *freebang, *interp_arg, *resolvealias, *isusedslot, *getitemlist, *slotname_get,
        *clientlist, *slotlist, *front;
    // the client tree's top name and the empty symbol
    t_symbol *top, *empty;
    // interpolation mode names, indexed by mode number
    t_symbol* interp_names[7];
    // dump outlet selectors and words
    t_symbol *alias, *priority, *interp, *active, *subscriptionlist, *done, *dump, *current,
        *edited, *client_add, *client_remove, *lockedslots, *slotname, *read, *readagain,
        *write, *writeagain, *writexml, *writejson, *recall, *storenext, *storeagain, *clear,
        *del, *slot_modified, *unnamed, *undefined;
    // dictionary keys
    t_symbol *slots, *lock, *id, *clientstate, *data, *subscribe;
    // bindings
    t_symbol *hash_x, *hash_b, *hash_p, *hash_d;
    // the window classes and the words of their messages
    t_symbol *vexilwin_cwin, *vexilwin_swin, *vexilwin_client, *vexilwin_storage, *vis, *owner, *autovexil_vis,
        *isedited, *setvsto, *addslot, *removeslot, *setslot, *showhidden, *delete1row, *columnnamechanged,
        *columnclue, *getcelltextstyle;
    // the host's notifications (the same symbols as notify_symbols())
    t_symbol *free, *attr_modified, *modified, *value_changed, *varname;
};

// Filled by symbols_init before any object exists.
extern vs_symbols vsym;
void symbols_init();
