// Which peers a network surface takes; see peer_allow.h.
#include "peer_allow.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>

namespace {

// An address in its bytes: 4 for IPv4 (an IPv4-mapped IPv6 address among them), 16 for
// IPv6; false when text is none.
bool address_bytes(const std::string& text, bool* v6, unsigned char* bytes) {
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1) {
        *v6 = false;
        return true;
    }
    in6_addr a{};
    if (inet_pton(AF_INET6, text.c_str(), &a) != 1) return false;
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
        *v6 = false;
        std::memcpy(bytes, a.s6_addr + 12, 4);
    } else {
        *v6 = true;
        std::memcpy(bytes, a.s6_addr, 16);
    }
    return true;
}

bool loopback(bool v6, const unsigned char* bytes) {
    if (!v6) return bytes[0] == 127;
    static const unsigned char one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::memcmp(bytes, one, 16) == 0;
}

bool same_prefix(const unsigned char* a, const unsigned char* b, int bits) {
    int whole = bits / 8, rest = bits % 8;
    if (std::memcmp(a, b, static_cast<std::size_t>(whole)) != 0) return false;
    if (rest == 0) return true;
    auto mask = static_cast<unsigned char>(0xff << (8 - rest));
    return (a[whole] & mask) == (b[whole] & mask);
}

}  // namespace

bool zev_peer_allow::add(const std::string& text, std::string* error) {
    std::size_t slash = text.find('/');
    range r;
    if (!address_bytes(text.substr(0, slash), &r.v6, r.bytes.data())) {
        *error = "not an address: " + text;
        return false;
    }
    int most = r.v6 ? 128 : 32;
    r.prefix = most;
    if (slash != std::string::npos) {
        const char* first = text.data() + slash + 1;
        const char* last = text.data() + text.size();
        auto [end, ec] = std::from_chars(first, last, r.prefix);
        if (first == last || ec != std::errc() || end != last || r.prefix < 0 || r.prefix > most) {
            *error = "not a prefix length: " + text;
            return false;
        }
    }
    ranges_.push_back(r);
    return true;
}

bool zev_peer_allow::matches(bool v6, const unsigned char* bytes) const {
    if (loopback(v6, bytes)) return true;
    for (const range& r : ranges_)
        if (r.v6 == v6 && same_prefix(r.bytes.data(), bytes, r.prefix)) return true;
    return false;
}

bool zev_peer_allow::allows(const std::string& address) const {
    bool v6 = false;
    unsigned char bytes[16] = {};
    return address_bytes(address, &v6, bytes) && matches(v6, bytes);
}

bool zev_peer_allow::allows(const sockaddr* peer) const {
    if (!peer) return false;
    char text[INET6_ADDRSTRLEN] = {};
    if (peer->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(peer)->sin_addr, text, sizeof text);
    else if (peer->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(peer)->sin6_addr, text, sizeof text);
    else
        return false;
    return allows(std::string(text));
}
