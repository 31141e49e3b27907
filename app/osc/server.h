// The OSC side of zev on the network: one UDP socket and a thread of its own.
//
// The thread reads datagrams, drops (and counts) those from peers the allow-list does
// not name before liblo sees a byte of them, has liblo read the rest into packets and
// queues them; the first packet of a batch posts one request to the host's inbox, which
// takes every packet queued by the time it runs (when the inbox is full, the request is
// offered again a moment later). The thread never touches host objects.
// The queue is bounded: a packet past it is lost and counted. Replies and the change
// stream go out through the same socket, so a peer hears back from the port it sent to;
// a peer whose host answers a datagram with "port unreachable" is noted, for the
// change stream to drop a subscriber that has gone.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "osc/packet.h"
#include "osc/peers.h"
#include "serve/address.h"

class serve_inbox;

struct osc_incoming {
    sockaddr_storage from{};
    osc_packet packet;
};

class osc_server {
public:
    using deliver_fn = std::function<void(std::vector<osc_incoming>& packets)>;
    static constexpr std::size_t max_queued = 65536;

    osc_server(serve_inbox& inbox, osc_peers peers) : inbox_(inbox), peers_(std::move(peers)) {}
    ~osc_server();
    osc_server(const osc_server&) = delete;
    osc_server& operator=(const osc_server&) = delete;

    // Binds the address (port 0: any free one); false with *error when it cannot.
    bool bind(const serve_address& address, std::string* error);
    const serve_address& address() const { return address_; }
    // Reads on a thread of its own; deliver runs on the main thread with the packets.
    void start(deliver_fn deliver);
    void stop();
    // Any thread: one datagram to a peer.
    void send(const sockaddr_storage& to, const void* data, std::size_t size);
    // Main thread: the peers that refused a datagram since the last call.
    std::vector<sockaddr_storage> take_refusals();
    // Main thread: peers not allowed that sent for the first time since the last call.
    std::vector<sockaddr_storage> take_new_strangers();

    std::uint64_t dropped() const { return dropped_; }  // from peers not allowed
    std::uint64_t lost() const { return lost_; }        // past the queue's bound
    std::uint64_t received() const { return received_; }

private:
    void loop();
    void read_datagrams();
    void read_refusals();
    void queue(osc_incoming in);
    // Posts one request for the queued packets unless one waits already.
    void post_drain();
    void drain();

    serve_inbox& inbox_;
    osc_peers peers_;
    serve_address address_;
    int fd_ = -1;
    osc_reader reader_;  // the network thread's, once started
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    deliver_fn deliver_;

    std::mutex mutex_;  // what follows
    std::deque<osc_incoming> queued_;
    bool posted_ = false;
    std::vector<sockaddr_storage> refusals_;
    std::vector<sockaddr_storage> strangers_;  // not allowed, each once (bounded)
    std::vector<sockaddr_storage> new_strangers_;

    std::atomic<std::uint64_t> dropped_{0}, lost_{0}, received_{0};
};
