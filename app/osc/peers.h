// Who may drive zev over OSC: without --osc-allow, the loopback addresses; with it,
// exactly the networks each --osc-allow ADDRESS[/PREFIX] names (IPv4 or IPv6; a bare
// address is a network of one), so a list that should take programs on this machine
// too names 127.0.0.1. An IPv4 peer reaching an IPv6 socket (::ffff:a.b.c.d) is
// matched as IPv4.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct osc_network {
    int family = AF_INET;        // AF_INET or AF_INET6
    std::array<std::uint8_t, 16> bytes{};
    int prefix = 32;
};

// Reads ADDRESS[/PREFIX]; false with *error saying what is wrong.
bool osc_network_parse(const std::string& text, osc_network* out, std::string* error);

class osc_peers {
public:
    explicit osc_peers(std::vector<osc_network> allowed = {}) : allowed_(std::move(allowed)) {}
    // Whether the peer at address may send.
    bool allows(const sockaddr_storage& peer) const;

private:
    std::vector<osc_network> allowed_;
};

// The address of a peer as text ("127.0.0.1:9000", "[::1]:9000").
std::string osc_peer_text(const sockaddr_storage& peer);
