// The client registry as the life cycle sees it: the steps of start-up that build and
// settle the client tree, and the client rescan.
#pragma once

#include "frame/vexilstorage.h"

// Start-up: build the client tree by a discovery walk of the patcher.
void registry_startup_build(t_vexilstorage* x);
// Start-up: reconcile the aliases received while loading with the tree.
void registry_startup_reconcile(t_vexilstorage* x);
// Start-up, last step: offer the object itself to the storage objects above it.
void registry_startup_bubble(t_vexilstorage* x);
// The client rescan: detach the tree and walk the patcher again (not while loading).
void client_rescan(t_vexilstorage* x);
// Tasks of the rescan and refresh qelems: the rescan, and `flat` set to its own value.
void vexilstorage_rescan_task(t_vexilstorage* x);
void vexilstorage_refresh_task(t_vexilstorage* x);
