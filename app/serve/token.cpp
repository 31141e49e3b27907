// The token of a zev --serve run; see token.h.
#include "token.h"

#include <sys/random.h>

#include <algorithm>
#include <cstdint>

std::string serve_token_make() {
    unsigned char bytes[16];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return "";
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}

bool serve_token_acceptable(const std::string& text) {
    auto plain = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~';
    };
    return text.size() >= 16 && text.size() <= 256 && std::all_of(text.begin(), text.end(), plain);
}

bool serve_token_matches(const std::string& given, const std::string& token) {
    if (given.size() != token.size() || token.empty()) return false;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < token.size(); ++i)
        differ |= static_cast<unsigned char>(given[i] ^ token[i]);
    return differ == 0;
}

std::string serve_token_cookie(int port) { return "zev_token_" + std::to_string(port); }

std::string serve_cookie_value(const std::string& header, const std::string& name) {
    // "a=1; b=2": pairs apart by ";" and optional spaces.
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find(';', at);
        if (end == std::string::npos) end = header.size();
        std::size_t start = header.find_first_not_of(' ', at);
        if (start < end && header.compare(start, name.size(), name) == 0 && start + name.size() < end &&
            header[start + name.size()] == '=')
            return header.substr(start + name.size() + 1, end - start - name.size() - 1);
        at = end + 1;
    }
    return "";
}
