// Who may drive zev over OSC; see peers.h.
#include "osc/peers.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace {

// The peer's address bytes and family, IPv4-mapped IPv6 taken as IPv4.
osc_network address_of(const sockaddr_storage& peer) {
    // Starts as AF_INET with prefix 32 and zeroed bytes, so the two IPv4 paths fill in four bytes
    // and leave the rest alone.
    osc_network a;
    if (peer.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
        std::memcpy(a.bytes.data(), &v4.sin_addr, 4);
        return a;
    }
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
        std::memcpy(a.bytes.data(), v6.sin6_addr.s6_addr + 12, 4);
        return a;
    }
    a.family = AF_INET6;
    a.prefix = 128;
    std::memcpy(a.bytes.data(), &v6.sin6_addr, 16);
    return a;
}

bool within(const osc_network& a, const osc_network& net) {
    if (a.family != net.family) return false;
    int whole = net.prefix / 8, rest = net.prefix % 8;
    if (std::memcmp(a.bytes.data(), net.bytes.data(), static_cast<std::size_t>(whole)) != 0) return false;
    // Leaving here also keeps a /128 from indexing bytes[16], one past the array.
    if (rest == 0) return true;
    auto mask = static_cast<std::uint8_t>(0xff << (8 - rest));
    return (a.bytes[static_cast<std::size_t>(whole)] & mask) == (net.bytes[static_cast<std::size_t>(whole)] & mask);
}

bool loopback(const osc_network& a) {
    if (a.family == AF_INET) return a.bytes[0] == 127;
    static const std::array<std::uint8_t, 16> one{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return a.bytes == one;
}

}  // namespace

bool osc_network_parse(const std::string& text, osc_network* out, std::string* error) {
    std::size_t slash = text.find('/');
    // Without a slash, find gives npos and substr takes the whole text.
    std::string address = text.substr(0, slash);
    osc_network net;
    if (inet_pton(AF_INET, address.c_str(), net.bytes.data()) == 1) {
        net.family = AF_INET;
        net.prefix = 32;
    } else if (inet_pton(AF_INET6, address.c_str(), net.bytes.data()) == 1) {
        net.family = AF_INET6;
        net.prefix = 128;
    } else {
        *error = "--osc-allow: not an address: " + address;
        return false;
    }
    if (slash != std::string::npos) {
        std::string digits = text.substr(slash + 1);
        int prefix = -1;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
        // from_chars stops at the first character that is no digit, so the end check refuses
        // "24x"; it does read a minus sign, hence the test below zero. net.prefix still holds the
        // family's full length here, which makes it the upper bound: 33 is refused for IPv4 and
        // accepted for IPv6.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || prefix < 0 ||
            prefix > net.prefix) {
            *error = "--osc-allow: not a prefix length for " + address + ": " + digits;
            return false;
        }
        net.prefix = prefix;
    }
    *out = net;
    return true;
}

bool osc_peers::allows(const sockaddr_storage& peer) const {
    // address_of reads whatever is not AF_INET as IPv6, so other families must be turned away
    // before it.
    if (peer.ss_family != AF_INET && peer.ss_family != AF_INET6) return false;
    osc_network a = address_of(peer);
    if (allowed_.empty()) return loopback(a);
    for (const osc_network& net : allowed_)
        if (within(a, net)) return true;
    return false;
}

std::string osc_peer_text(const sockaddr_storage& peer) {
    // The size fits the longest IPv6 text, so IPv4 fits too; "?" is what shows if inet_ntop fails.
    char text[INET6_ADDRSTRLEN] = "?";
    if (peer.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
    }
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    // Appended, not concatenated: GCC 12's release build mistakes the concatenation for
    // an overlapping copy.
    std::string out = "[";
    out += text;
    out += "]:";
    out += std::to_string(ntohs(v6.sin6_port));
    return out;
}
