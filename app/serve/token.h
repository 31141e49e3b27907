// The token a zev --serve run asks every request for, as notebook servers do: a random
// 128-bit one per run unless given (--token, or $ZEV_TOKEN). The page is opened with it in
// its address (?token=T), and the server then keeps it in the browser as a cookie that
// only this server's own pages send (HttpOnly, SameSite=Strict, named by the port).
#pragma once

#include <string>

// 32 hexadecimal digits from the system's random source; "" when it gives none.
std::string serve_token_make();
// Whether text may serve as a token: 16 to 256 of the characters a URL and a cookie carry
// as they are (letters, digits, "-", ".", "_", "~").
bool serve_token_acceptable(const std::string& text);
// Whether given is token, in a time that does not depend on where they differ.
bool serve_token_matches(const std::string& given, const std::string& token);
// The cookie's name for a server on port (cookies are kept per host, not per port).
std::string serve_token_cookie(int port);
// The value of the cookie named name in a Cookie header, or "".
std::string serve_cookie_value(const std::string& header, const std::string& name);
