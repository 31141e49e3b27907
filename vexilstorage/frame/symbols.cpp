/*
 * Interns the plug-in's words once and keeps the resulting pointers in one global table. gensym
 * gives the same pointer for the same text, so other code can compare a message or attribute name
 * with a member of vsym by address, as param_notify does with parameter_enable. symbols_init must
 * have run before such a comparison means anything.
 */
#include "frame/symbols.h"

#include <zev/observe.h>

// Static storage, so the pointers are null until symbols_init fills them.
vs_symbols vsym;

// Every member declared in vs_symbols needs its assignment here: one left out stays null, compiles
// without complaint and matches no interned symbol. Running it again would store the same
// pointers.
void symbols_init() {
    vs_symbols& s = vsym;
    s.vexil = gensym("vexil");
    s.isvexil = gensym("isvexil");
    s.vexilstorage = gensym("vexilstorage");
    s.autovexil = gensym("autovexil");
    s.vexil_new = gensym("vexil_new");
    s.autovexil_new = gensym("autovexil_new");
    s.bubble_now = gensym("bubble_now");
    s.isgreedy = gensym("isgreedy");
    s.getp = gensym("getp");
    s.getn = gensym("getn");
    s.patcher = gensym("patcher");
    s.bpatcher = gensym("bpatcher");
    s.subpatcher = gensym("subpatcher");
    s.parentpatcher = gensym("parentpatcher");
    // The text ends in a tilde, which a C++ identifier cannot hold, so the member name goes
    // without it.
    s.swarm = gensym("swarm~");
    s.resolvename = gensym("resolvename");
    s.getattachtab = gensym("getattachtab");
    s.getassoc = gensym("getassoc");
    s.getindex = gensym("getindex");
    s.title = gensym("title");
    s.invisible = gensym("invisible");
    s.autovexil_notify_new = gensym("autovexil_notify_new");
    s.autovexil_notify_free = gensym("autovexil_notify_free");
    s.default_active = gensym("default_active");
    s.default_priority = gensym("default_priority");
    s.default_interp = gensym("default_interp");
    s.parameter_enable = gensym("parameter_enable");
    s.paraminitmode = gensym("paraminitmode");
    s.savemode = gensym("savemode");
    s.autorestore = gensym("autorestore");
    s.name = gensym("name");
    s.flat = gensym("flat");
    s.dumpout = gensym("dumpout");
    s.notify = gensym("notify");
    s.freebang = gensym("freebang");
    s.interp_arg = gensym("interp_arg");
    s.resolvealias = gensym("resolvealias");
    s.isusedslot = gensym("isusedslot");
    s.getitemlist = gensym("getitemlist");
    s.slotname_get = gensym("slotname_get");
    s.clientlist = gensym("clientlist");
    s.slotlist = gensym("slotlist");
    s.front = gensym("front");

    s.top = gensym("<<top>>");
    s.empty = gensym("");

    // The position in this list is the mode number: 0 gives off, 4 gives pow, 6 gives table.
    // Reordering it would change what existing numbers mean, and a longer list needs the array
    // size here, the loop bound and interp_names in symbols.h changed together.
    const char* modes[7] = {"off", "linear", "thresh", "ithresh", "pow", "exp", "table"};
    for (int i = 0; i < 7; ++i) s.interp_names[i] = gensym(modes[i]);

    s.alias = gensym("alias");
    s.priority = gensym("priority");
    s.interp = gensym("interp");
    s.active = gensym("active");
    s.subscriptionlist = gensym("subscriptionlist");
    s.done = gensym("done");
    s.dump = gensym("dump");
    s.current = gensym("current");
    s.edited = gensym("edited");
    s.client_add = gensym("client_add");
    s.client_remove = gensym("client_remove");
    s.lockedslots = gensym("lockedslots");
    s.slotname = gensym("slotname");
    s.read = gensym("read");
    s.readagain = gensym("readagain");
    s.write = gensym("write");
    s.writeagain = gensym("writeagain");
    s.writexml = gensym("writexml");
    s.writejson = gensym("writejson");
    s.recall = gensym("recall");
    s.storenext = gensym("storenext");
    s.storeagain = gensym("storeagain");
    s.clear = gensym("clear");
    // The member is called del because delete is a C++ keyword; the symbol itself is the full
    // word.
    s.del = gensym("delete");
    s.slot_modified = gensym("slot_modified");
    s.unnamed = gensym("<(unnamed)>");
    s.undefined = gensym("(undefined)");

    s.slots = gensym("slots");
    s.lock = gensym("lock");
    s.id = gensym("id");
    s.clientstate = gensym("clientstate");
    s.data = gensym("data");
    s.subscribe = gensym("subscribe");

    // A C++ name cannot begin with a number sign, hence the hash_ prefix for these four.
    s.hash_x = gensym("#X");
    s.hash_b = gensym("#B");
    s.hash_p = gensym("#P");
    s.hash_d = gensym("#D");

    s.vexilwin_cwin = gensym("vexilwin_cwin");
    s.vexilwin_swin = gensym("vexilwin_swin");
    s.vexilwin_client = gensym("vexilwin_client");
    s.vexilwin_storage = gensym("vexilwin_storage");
    s.vis = gensym("vis");
    s.owner = gensym("owner");
    s.autovexil_vis = gensym("autovexil_vis");
    s.isedited = gensym("isedited");
    s.setvsto = gensym("setvsto");
    s.addslot = gensym("addslot");
    s.removeslot = gensym("removeslot");
    s.setslot = gensym("setslot");
    s.showhidden = gensym("showhidden");
    s.delete1row = gensym("delete1row");
    s.columnnamechanged = gensym("columnnamechanged");
    s.columnclue = gensym("columnclue");
    s.getcelltextstyle = gensym("getcelltextstyle");

    // Taken from the library's own table and not interned here, so that tests such as msg !=
    // vsym.attr_modified compare against the very symbols that notify_symbols() gives.
    const t_notify_symbols& n = notify_symbols();
    s.free = n.free;
    s.attr_modified = n.attr_modified;
    s.modified = n.modified;
    s.value_changed = n.value_changed;
    s.varname = n.varname;
}
