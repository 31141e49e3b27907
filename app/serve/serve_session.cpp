// A zev --serve or --osc run: bind the addresses first (so that their lines come first
// and a taken port fails before anything loads), open the session as zev does, run the
// script, then serve until SIGINT or SIGTERM and close the patcher as a user would.
#include <cstdlib>
#include <iostream>
#include <memory>

#include <zev/clock.h>
#include <zev/file.h>

#include "events.h"
#include "fade/fade.h"
#include "fade/wall_clock.h"
#include "host_side.h"
#include "http.h"
#include "inbox.h"
#include "osc/osc.h"
#include "output.h"
#include "serve.h"
#include "session.h"
#include "signals.h"
#include "token.h"
#include "unsaved.h"

namespace {

using namespace std::chrono_literals;

// The host's loop: requests as they come, idle turns between them (the file watcher),
// the clocks as the wall clock moves, and an update after each.
void serve_loop(serve_inbox& inbox, serve_host& host, osc_side* osc, wall_clock& clock) {
    auto publish = [&host, osc] {
        host.publish();
        if (osc) osc->publish();
    };
    while (!zev_signal_caught()) {
        std::size_t ran = inbox.run_waiting(clock.wait(50ms), [&host, &publish] {
            // The run ends now: the pages are about to go, and the close must come soon.
            if (zev_signal_caught()) return;
            host.idle();
            publish();
        });
        if (zev_signal_caught()) break;
        bool ticked = clock.catch_up();
        if ((ran == 0 && host.idle()) || ticked) publish();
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
    std::string why, script, token;
    if (options.serving && !serve_address_parse(options.serve, &address, &why)) {
        err << "zev: " << why << '\n';
        return 2;
    }
    serve_inbox inbox;
    std::unique_ptr<osc_side> osc;
    if (options.osc_on && !(osc = osc_side_new(options, inbox, &why))) {
        err << "zev: " << why << '\n';
        return 2;
    }
    if (!options.script.empty() && options.script != "-" && !session_read_script(options.script, &script, err))
        return 1;
    serve_events events;
    serve_http http(inbox, events);
    if (options.serving) {
        token = run_token(options, &why);
        if (token.empty()) {
            err << "zev: " << why << '\n';
            return 2;
        }
        bool in_use = false;
        if (!http.bind(address, &why, &in_use)) {
            err << "zev: " << why << '\n';
            return in_use ? 1 : 2;
        }
        std::string url = "http://" + serve_address_authority(http.address().host, http.address().port) + "/";
        out << "serving " << url << "?token=" << token << std::endl;
        if (!serve_address_is_loopback(address.host))
            err << "zev: serving on " << address.host
                << ", not the loopback address: whoever reaches it can drive this patcher\n";
    }
    if (osc) osc->announce(out, err);

    zev_signals_catch();
    std::ostringstream early;
    t_object* top = nullptr;
    if (!session_open(options, early, err, &top)) return 1;
    serve_host host(top, events, out, err);
    host.capture().set_bound(options.max_output);
    host.capture() << early.str();
    output_install(host.capture());
    // Time follows the wall clock from here on, for the script too.
    wall_clock clock;
    fade_wall_clock_set(&clock);
    host.run_script(script);
    host.publish();
    // From here on scripts come from the network: files stay in the patcher's folder and
    // the default folder.
    zev_confine_files(true);
    if (options.serving) http.start(host, token);
    if (osc) osc->start(host, err);
    serve_loop(inbox, host, osc.get(), clock);
    fade_wall_clock_set(nullptr);

    inbox.close();
    if (options.serving) http.stop();
    if (osc) osc->stop();
    t_object* last = host.top();
    serve_warn_unsaved(last, err);
    session_close(last, host.capture());
    host.flush_terminal();
    return 0;
}
