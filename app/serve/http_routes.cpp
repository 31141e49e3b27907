// Where each request goes; see http_routes.h.
#include "http_routes.h"

#include "host_side.h"
#include "web_files.h"

namespace {

serve_routed now(serve_answer a) { return {serve_routed::now, std::move(a), {}}; }
// The work runs after serve_route has returned, so it must own what it uses; the handlers below
// capture their strings by value and only the host by reference.
serve_routed to_host(serve_inbox::work w) { return {serve_routed::host, {}, std::move(w)}; }

// A parameter that must be there; an empty answer means it was not.
std::string required(const serve_target& t, const char* name) {
    auto it = t.query.find(name);
    return it == t.query.end() ? "" : it->second;
}

// The path must equal a table entry exactly. The answer points into web_files(), so those entries
// have to outlive its use.
const web_file* file_at(const std::string& path) {
    for (const web_file& f : web_files())
        if (f.path == path) return &f;
    return nullptr;
}

serve_routed get(serve_host& host, const serve_target& t) {
    const std::string& p = t.path;
    // Files are looked up first, so a file named like one of the paths below would hide it.
    if (const web_file* f = file_at(p)) return now({200, f->type, f->content});
    if (p == "/events") return {serve_routed::events, {}, {}};
    if (p == "/state") return to_host([&host] { return host.state(); });
    if (p == "/value" || p == "/slots") {
        std::string path = required(t, "path");
        if (path.empty()) return now(serve_refused(400, "usage: " + p + "?path=PATH"));
        if (p == "/value") return to_host([&host, path] { return host.value(path); });
        return to_host([&host, path] { return host.slots(path); });
    }
    if (p == "/window") {
        // Only the presence of kind is checked here; its value goes to the host as it came.
        std::string path = required(t, "path"), kind = required(t, "kind");
        if (path.empty() || kind.empty()) return now(serve_refused(400, "usage: /window?path=PATH&kind=clients|storage"));
        return to_host([&host, path, kind] { return host.window(path, kind); });
    }
    return now(serve_refused(404, "not found"));
}

}  // namespace

serve_routed serve_route(serve_host& host, serve_beast::verb method, const serve_target& t, const std::string& body) {
    // /script is settled before the general method check, which would otherwise refuse its POST.
    // Any other path answers 405 to a non-GET, even a path that does not exist.
    if (t.path == "/script") {
        if (method != serve_beast::verb::post) return now(serve_refused(405, "use POST for /script"));
        if (body.find('\0') != std::string::npos) return now(serve_refused(400, "the script holds a NUL byte"));
        return to_host([&host, body] { return host.run_script(body); });
    }
    if (method != serve_beast::verb::get) return now(serve_refused(405, "use GET for " + t.path));
    return get(host, t);
}
