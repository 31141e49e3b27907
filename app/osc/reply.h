// OSC messages going out, built and laid out by liblo: replies to a sender and the
// change stream to subscribers. Messages to one peer are packed into bundles of at most
// osc_batch_bytes, so that a recall of thousands of clients goes out in a few datagrams
// instead of one per client, each small enough to cross a network unfragmented.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <zev/atom.h>

constexpr std::size_t osc_batch_bytes = 8192;

// Sends one datagram to a peer.
using osc_send_fn = std::function<void(const sockaddr_storage& to, const void* data, std::size_t size)>;

class osc_batch {
public:
    osc_batch(osc_send_fn send, const sockaddr_storage& to) : send_(std::move(send)), to_(to) {}
    ~osc_batch();
    osc_batch(const osc_batch&) = delete;
    osc_batch& operator=(const osc_batch&) = delete;

    // Adds a message ADDRESS with the atoms (longs as int32, floats as float32, symbols
    // as strings; objects are left out).
    void add(const std::string& address, long ac, const t_atom* av);
    // Adds a message ADDRESS with string arguments.
    void add_strings(const std::string& address, const std::vector<std::string>& strings);
    // Sends what waits.
    void flush();

private:
    // Takes the message (liblo's lo_message); none is ignored.
    void add_message(const std::string& address, void* message);
    osc_send_fn send_;
    sockaddr_storage to_;
    struct part {
        std::string address;
        void* message;
    };
    std::vector<part> waiting_;
    std::size_t waiting_bytes_ = 0;
};
