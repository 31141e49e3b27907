// The main thread's side of zev --osc: runs the packets the network side queued, in
// order, each as one script line (so a bundle's messages fall into one scheduler turn),
// answers the sender, and keeps the change stream's subscribers.
//
// A packet runs whole or not at all: when any of its messages asks for nothing zev can
// do, the sender hears why for each (and so does the error stream) and none runs. The lines a packet printed go back
// to its sender: an error (of the script or of an object) as /zev/error ADDRESS TEXT,
// anything else as /zev/reply ADDRESS TEXT, ADDRESS being the OSC address of the box
// that spoke (or of the message that failed), at most max_reply_lines per packet.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "osc/reply.h"
#include "osc/server.h"

class serve_host;
class osc_changes;

class osc_host {
public:
    static constexpr std::size_t max_reply_lines = 1000;
    static constexpr std::size_t max_subscribers = 16;
    // Refused datagrams after which a subscriber is dropped.
    static constexpr int max_refusals = 3;

    osc_host(serve_host& host, osc_server& server, std::ostream& err);
    ~osc_host();
    osc_host(const osc_host&) = delete;
    osc_host& operator=(const osc_host&) = delete;

    // Runs the packets, in order.
    void deliver(std::vector<osc_incoming>& packets);
    // After the host's turns: what changed, to every subscriber; subscribers that keep
    // refusing are dropped; strangers are named on the error stream.
    void publish();
    // The counts for the end of a run, on the error stream: packets read and run, and
    // those dropped or lost when there were any.
    void report();

private:
    struct subscriber {
        sockaddr_storage to{};
        int refusals = 0;
    };
    void run_packet(const osc_incoming& in);
    void refuse(osc_batch& out, const sockaddr_storage& from, const std::string& address, const std::string& why);
    void subscribe(const sockaddr_storage& from, int port, const std::string& address, osc_batch& out);
    void unsubscribe(const sockaddr_storage& from, int port);
    void send_state(const sockaddr_storage& to);
    void drop_refusing();
    // Peers not allowed that sent for the first time, each named once on the error stream.
    void name_strangers();
    osc_send_fn sender();

    serve_host& host_;
    osc_server& server_;
    std::ostream& err_;
    std::vector<subscriber> subscribers_;
    std::uint64_t run_ = 0;  // packets run
    std::unique_ptr<osc_changes> changes_;
};
