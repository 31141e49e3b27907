// The address zev --serve listens on; see address.h.
#include "address.h"

#include <arpa/inet.h>

#include <charconv>

bool serve_address_parse(const std::string& text, serve_address* out, std::string* error, const char* option) {
    std::string host = "127.0.0.1", port = text;
    if (auto colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    }
    int number = -1;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || number < 0 || number > 65535) {
        *error = std::string(option) + ": not a port: " + port;
        return false;
    }
    if (host.empty()) {
        *error = std::string(option) + ": no address before the port";
        return false;
    }
    out->host = host;
    out->port = number;
    return true;
}

bool serve_address_is_loopback(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    in_addr a{};
    return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

std::string serve_address_authority(const std::string& host, int port) {
    bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}
