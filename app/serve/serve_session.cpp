// A zev --serve run: bind the address first (so that its line comes first and a taken
// port fails before anything loads), open the session as zev does, run the script, then
// serve until SIGINT or SIGTERM and close the patcher as a user would.
#include <cstdlib>
#include <iostream>

#include <zev/file.h>

#include "events.h"
#include "host_side.h"
#include "http.h"
#include "inbox.h"
#include "output.h"
#include "serve.h"
#include "session.h"
#include "signals.h"
#include "token.h"

namespace {

using namespace std::chrono_literals;

// The host's loop: requests as they come, idle turns between them (the file watcher),
// and an update after each.
void serve_loop(serve_inbox& inbox, serve_host& host) {
    while (!zev_signal_caught()) {
        std::size_t ran = inbox.run_waiting(50ms, [&host] {
            // The run ends now: the pages are about to go, and the close must come soon.
            if (zev_signal_caught()) return;
            host.idle();
            host.publish();
        });
        if (ran == 0 && host.idle()) host.publish();
    }
}

// The token: --token, else $ZEV_TOKEN, else a new random one. "" when the one given
// cannot serve (*why says so).
std::string run_token(const zev_options& options, std::string* why) {
    const char* env = std::getenv("ZEV_TOKEN");
    std::string token = !options.token.empty() ? options.token : env && *env ? env : serve_token_make();
    if (token.empty()) *why = "no random token could be made; give one with --token";
    else if (!serve_token_acceptable(token))
        *why = "a token is 16 to 256 letters, digits, '-', '.', '_' or '~'";
    else return token;
    return "";
}

}  // namespace

int serve_session(const zev_options& options, std::ostream& out, std::ostream& err) {
    serve_address address;
    std::string why, script;
    if (!serve_address_parse(options.serve, &address, &why)) {
        err << "zev: " << why << '\n';
        return 2;
    }
    if (!options.script.empty() && options.script != "-" && !session_read_script(options.script, &script, err))
        return 1;
    std::string token = run_token(options, &why);
    if (token.empty()) {
        err << "zev: " << why << '\n';
        return 2;
    }
    serve_inbox inbox;
    serve_events events;
    serve_http http(inbox, events);
    bool in_use = false;
    if (!http.bind(address, &why, &in_use)) {
        err << "zev: " << why << '\n';
        return in_use ? 1 : 2;
    }
    std::string url = "http://" + serve_address_authority(http.address().host, http.address().port) + "/";
    out << "serving " << url << "?token=" << token << std::endl;
    if (!serve_address_is_loopback(address.host))
        err << "zev: serving on " << address.host << ", not the loopback address: whoever reaches it can drive this patcher\n";

    zev_signals_catch();
    std::ostringstream early;
    t_object* top = nullptr;
    if (!session_open(options, early, err, &top)) return 1;
    serve_host host(top, events, out, err);
    host.capture().set_bound(options.max_output);
    host.capture() << early.str();
    output_install(host.capture());
    host.run_script(script);
    host.publish();
    // From here on scripts come from the network: files stay in the patcher's folder and
    // the default folder.
    zev_confine_files(true);
    http.start(host, token);
    serve_loop(inbox, host);

    inbox.close();
    http.stop();
    t_object* last = host.top();
    session_close(last, host.capture());
    host.flush_terminal();
    return 0;
}
