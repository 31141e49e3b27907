// The change stream of zev --osc: what changed in the patcher since the last turn, as
// OSC messages for the subscribers, learnt from the host's notifications.
//
//   /PATH VALUE...          a client whose value changed, once per turn however often
//   /PATH/slots N...        a storage object's used slots, when they changed
//   /PATH/current A [B X]   a storage object's position, when it changed
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <zev/atom.h>

#include "osc/reply.h"

struct t_object;

using osc_emit_fn = std::function<void(const std::string& address, long ac, const t_atom* av)>;

class osc_changes {
public:
    osc_changes();
    ~osc_changes();
    osc_changes(const osc_changes&) = delete;
    osc_changes& operator=(const osc_changes&) = delete;

    // Everything as it stands, for a new subscriber: every client's value, every storage
    // object's slots and position.
    void state(t_object* top, osc_batch& out);
    // What changed since the last call, each message once.
    void collect(t_object* top, const osc_emit_fn& emit);
    // Nobody listens: what changed until now is not kept.
    void forget(t_object* top);

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};
