// The storage object as a client of the storage objects above it.
#include "frame/symbols.h"
#include "registry/discovery.h"

void vs_bubble_now(t_vexilstorage* x, t_symbol* offer) {
    protocol_bubble(x, x->patcher, x->name, offer ? offer : vsym.vexil_new);
}

t_zev_long vs_isgreedy(t_vexilstorage* x) { return x->greedy == greedy_on ? 1 : 0; }
