// How clients and storage objects find each other: bubbling up, offers, the discovery
// walk down, the client rescan and purge.
#pragma once

#include <string>

#include "registry/item.h"

// Offers x itself as a client to the storage objects above it, with the message offer
// (vexil_new when none).
void vs_bubble_now(t_vexilstorage* x, t_symbol* offer);
t_zev_long vs_vexil_new(t_vexilstorage* x, t_object** patchers, t_symbol** names, long n, long found);
t_zev_long vs_autovexil_new(t_vexilstorage* x, t_object** patchers, t_symbol** names, long n, long found);
t_zev_long vs_isgreedy(t_vexilstorage* x);

// Sends "bubble_now" to every candidate of patcher p and, unless greedy is 2, below it.
void discovery_walk(t_vexilstorage* x, t_object* p);
// Detaches the tree and walks again even while loading (a nested storage object
// registered as our client).
void client_rewalk(t_vexilstorage* x);
// Sets the attribute `flat` to its own value, which refreshes open windows.
void flat_refresh(t_vexilstorage* x);

// Whether a client path is taken under subscribemode.
bool subscribed(t_vexilstorage* x, const std::string& path);
void vs_subscribe(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_unsubscribe(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_getsubscriptionlist(t_vexilstorage* x, t_symbol* s, long ac, t_atom* av);
void vs_purge(t_vexilstorage* x);
