// Which peers a network surface takes packets or connections from: the loopback
// addresses always, and beyond them only the addresses and prefixes given
// ("ADDRESS[/PREFIX]", IPv4 or IPv6; an IPv4 peer seen through an IPv6 socket as
// ::ffff:a.b.c.d counts as a.b.c.d). A surface that listens beyond loopback with an empty
// list takes no one but the local machine.
#pragma once

#include <array>
#include <string>
#include <vector>

struct sockaddr;

class zev_peer_allow {
public:
    // Adds "ADDRESS[/PREFIX]"; false with *error saying what is wrong, the list unchanged.
    bool add(const std::string& text, std::string* error);
    // Whether a peer at address (its text form, as a socket or liblo gives it) is taken.
    bool allows(const std::string& address) const;
    bool allows(const sockaddr* peer) const;
    bool empty() const { return ranges_.empty(); }

private:
    struct range {
        bool v6 = false;
        std::array<unsigned char, 16> bytes{};
        int prefix = 0;
    };
    bool matches(bool v6, const unsigned char* bytes) const;
    std::vector<range> ranges_;
};
