// Start-up steps of the registry. The client tree arrives with the registry; until
// then a storage object has no clients and these steps have nothing to do.
#include "registry/registry.h"

void registry_startup_build(t_vexilstorage*) {}
void registry_startup_reconcile(t_vexilstorage*) {}
void registry_startup_bubble(t_vexilstorage*) {}
void client_rescan(t_vexilstorage*) {}
