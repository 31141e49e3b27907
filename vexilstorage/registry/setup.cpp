// The client registry's classes, messages and attributes.
#include <algorithm>

#include "frame/setup.h"
#include "frame/symbols.h"
#include "frame/waits.h"
#include "registry/discovery.h"
#include "registry/notify.h"
#include "registry/registry.h"
#include "registry/settings.h"
#include "registry/tree.h"
#include "registry/vexil_obex.h"

namespace {

// Without an argument the value stays, but the rescan still runs. While loading only the value is
// stored, since the start-up build walks the patcher afterwards.
t_zev_err greedy_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    if (ac > 0) {
        t_zev_long v = atom_getlong(av);
        x->greedy = static_cast<char>(std::clamp<t_zev_long>(v, greedy_off, greedy_own));
    }
    if (!x->loading) client_rescan(x);
    return ZEV_ERR_NONE;
}

// Subscriptions decide which clients are taken, so a change of the mode needs a new walk of the
// patcher.
t_zev_err subscribemode_set(t_vexilstorage* x, t_object*, long ac, t_atom* av) {
    x->subscribemode = attr_flag(ac, av);
    if (!x->loading) client_rescan(x);
    return ZEV_ERR_NONE;
}

}  // namespace

void registry_setup(t_class* c) {
    item_classes_register();
    vexil_obex_register();
    protocol_storage_class_add(vsym.vexilstorage);
    // outputmode and notifymode have no setter of their own: they govern what is sent out and not
    // which clients the tree holds, so changing them starts no rescan.
    char_attr_add("outputmode", &t_vexilstorage::outputmode, "0", nullptr, [](t_object* a) { attr_setclip(a, 0, 4); });
    char_attr_add("greedy", &t_vexilstorage::greedy, "0", greedy_set);
    char_attr_add("notifymode", &t_vexilstorage::notifymode, "0");
    char_attr_add("subscribemode", &t_vexilstorage::subscribemode, "0", subscribemode_set);
    message_add(c, vs_grab, "grab", ZEV_NONE);
    message_add(c, vs_purge, "purge", ZEV_NONE);
    message_add(c, vs_interp, "interp", ZEV_LIST);
    message_add(c, vs_priority, "priority", ZEV_LIST);
    message_add(c, vs_active, "active", ZEV_LIST);
    message_add(c, vs_getinterp, "getinterp", ZEV_LIST);
    message_add(c, vs_getpriority, "getpriority", ZEV_LIST);
    message_add(c, vs_getactive, "getactive", ZEV_LIST);
    message_add(c, vs_alias, "alias", ZEV_LIST);
    message_add(c, vs_getalias, "getalias", ZEV_LIST);
    message_add(c, vs_resolvealias, "resolvealias", ZEV_LIST);
    message_add(c, vs_subscribe, "subscribe", ZEV_LIST);
    message_add(c, vs_unsubscribe, "unsubscribe", ZEV_LIST);
    // This handler has the full argument signature because it passes itself and its arguments to
    // waits, so it is wrapped to be called for a message without arguments. vs_grab takes only the
    // object and needs no wrapper.
    message_add(c, without_arguments<vs_getsubscriptionlist>, "getsubscriptionlist", ZEV_NONE);
    message_add(c, vs_isgreedy, "isgreedy", ZEV_PRIVATE);
    message_add(c, vs_bubble_now, "bubble_now", ZEV_PRIVATE);
    message_add(c, vs_vexil_new, "vexil_new", ZEV_PRIVATE);
    message_add(c, vs_autovexil_new, "autovexil_new", ZEV_PRIVATE);
    // Returns a pointer to the list inside the tree instead of sending anything out, so it serves
    // callers in code.
    message_add(c, vs_getitemlist, "getitemlist", ZEV_PRIVATE);
    message_add(c, vs_notify, "notify", ZEV_PRIVATE);
}
