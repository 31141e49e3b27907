// The address zev --serve listens on: "[ADDRESS:]PORT", the address 127.0.0.1 unless
// given, the port 0 for any free one.
#pragma once

#include <string>

struct serve_address {
    std::string host = "127.0.0.1";
    int port = 0;
};

// false with *error saying what is wrong, after the option's name.
bool serve_address_parse(const std::string& text, serve_address* out, std::string* error,
                         const char* option = "--serve");
// Whether host is a loopback address (127.0.0.0/8, ::1 or localhost).
bool serve_address_is_loopback(const std::string& host);
// The host part of a URL or a Host header for host and port: an IPv6 address in brackets.
std::string serve_address_authority(const std::string& host, int port);
