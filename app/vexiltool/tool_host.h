// The host of one vexiltool run: a fresh host with the kit's classes and the plug-in's,
// the console and the dump outlets collected instead of printed, and every patcher it
// made closed when it ends, with the host reset, so that nothing outlives the run.
#pragma once

#include <string>
#include <vector>

#include <zev/host.h>

class tool_host {
public:
    tool_host();
    ~tool_host();
    tool_host(const tool_host&) = delete;
    tool_host& operator=(const tool_host&) = delete;

    // Closes top with the others at the end.
    t_object* keep(t_object* top);
    // Closes a kept patcher now.
    void close(t_object* top);
    // Console lines of a source object since the last take, as zev prints them
    // without the source ("bad preset slot number").
    std::vector<std::string> take_console(const t_object* source);
    // The atoms of the last dump outlet message of owner with selector sel since the
    // last take, or none.
    bool take_reply(const t_object* owner, t_symbol* sel, std::vector<t_atom>* atoms);

private:
    std::vector<t_object*> tops_;
    std::vector<t_console_line> console_;
    std::vector<t_outlet_message> dump_;
};
