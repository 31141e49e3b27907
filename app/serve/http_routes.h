// Where each request of the HTTP interface goes (see http.h): a page's file is answered
// at once, the rest is work for the host's thread, and /events becomes a stream.
#pragma once

#include <string>

#include "http_guard.h"
#include "inbox.h"

class serve_host;

struct serve_routed {
    enum { now, host, events } kind = now;
    serve_answer answer;     // now
    serve_inbox::work work;  // host
};

serve_routed serve_route(serve_host& host, serve_beast::verb method, const serve_target& t, const std::string& body);
