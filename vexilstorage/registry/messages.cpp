// The registry's messages of the vexilstorage class.
#include "registry/discovery.h"
#include "registry/messages.h"
#include "registry/notify.h"
#include "registry/settings.h"
#include "registry/tree.h"

// Binds the registry's handlers to their message names. The A_GIMME ones receive the selector and
// a free list of atoms, and check those themselves.
void registry_add_messages(t_class* c) {
    class_addmethod(c, vs_grab, "grab", A_NOTHING);
    class_addmethod(c, vs_purge, "purge", A_NOTHING);
    class_addmethod(c, vs_interp, "interp", A_GIMME);
    class_addmethod(c, vs_priority, "priority", A_GIMME);
    class_addmethod(c, vs_active, "active", A_GIMME);
    class_addmethod(c, vs_getinterp, "getinterp", A_GIMME);
    class_addmethod(c, vs_getpriority, "getpriority", A_GIMME);
    class_addmethod(c, vs_getactive, "getactive", A_GIMME);
    class_addmethod(c, vs_alias, "alias", A_GIMME);
    class_addmethod(c, vs_getalias, "getalias", A_GIMME);
    class_addmethod(c, vs_resolvealias, "resolvealias", A_GIMME);
    class_addmethod(c, vs_subscribe, "subscribe", A_GIMME);
    class_addmethod(c, vs_unsubscribe, "unsubscribe", A_GIMME);
    class_addmethod(c, vs_getsubscriptionlist, "getsubscriptionlist", A_GIMME);
    // The A_CANT entries from here on are called from code with C arguments, such as the arrays of
    // patchers and names that vs_vexil_new takes.
    class_addmethod(c, vs_isgreedy, "isgreedy", A_CANT);
    // Storage objects reach each other by these names: the discovery walk sends bubble_now, and
    // vexil_new is the default offer going up. A change of name must be made on both sides.
    class_addmethod(c, vs_bubble_now, "bubble_now", A_CANT);
    class_addmethod(c, vs_vexil_new, "vexil_new", A_CANT);
    class_addmethod(c, vs_autovexil_new, "autovexil_new", A_CANT);
    class_addmethod(c, vs_getitemlist, "getitemlist", A_CANT);
    class_addmethod(c, vs_notify, "notify", A_CANT);
}
