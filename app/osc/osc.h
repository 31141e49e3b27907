// zev --osc: the patcher driven by OSC messages over UDP, beside or without the web
// view, on the same hand-off to the host's main thread (serve_inbox).
//
// It listens on the loopback address unless told otherwise; listening beyond it needs
// --osc-allow for the peers that may send, and packets from any other peer are dropped
// unread and counted.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "options.h"
#include "osc/host_side.h"
#include "osc/server.h"

class serve_inbox;
class serve_host;

class osc_side {
public:
    osc_side(serve_inbox& inbox, osc_peers peers) : server_(inbox, std::move(peers)) {}
    bool bind(const serve_address& address, std::string* why) { return server_.bind(address, why); }
    int port() const { return server_.address().port; }
    // The "osc udp://ADDRESS:PORT/" line, and the warning when it listens beyond loopback.
    void announce(std::ostream& out, std::ostream& err);
    // Takes packets for host from now on.
    void start(serve_host& host, std::ostream& err);
    // After the host's turns: the change stream.
    void publish();
    // Stops taking packets; the counts of what was dropped go to err.
    void stop();

private:
    osc_server server_;
    std::unique_ptr<osc_host> host_;
};

// The OSC side options ask for, bound; none with *why when the options are wrong or the
// address cannot be listened on.
std::unique_ptr<osc_side> osc_side_new(const zev_options& options, serve_inbox& inbox, std::string* why);
