// A zev --serve run: bind the address first (so that its line comes first and a taken
// port fails before anything loads), open the session as zev does, run the script, then
// serve until SIGINT or SIGTERM and close the patcher as a user would.
#include <csignal>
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

namespace {

using namespace std::chrono_literals;

volatile std::sig_atomic_t stop_requested = 0;

void on_stop(int) { stop_requested = 1; }

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A page that goes away mid-write must not end the run.
    std::signal(SIGPIPE, SIG_IGN);
}

// The host's loop: requests as they come, idle turns between them (the file watcher),
// the clocks as the wall clock moves, and an update after each.
void serve_loop(serve_inbox& inbox, serve_host& host, osc_side* osc, wall_clock& clock) {
    auto publish = [&host, osc] {
        host.publish();
        if (osc) osc->publish();
    };
    while (!stop_requested) {
        std::size_t ran = inbox.run_waiting(clock.wait(50ms), [&host, &publish] {
            host.idle();
            publish();
        });
        bool ticked = clock.catch_up();
        if ((ran == 0 && host.idle()) || ticked) publish();
    }
}

}  // namespace

int serve_session(const zev_options& options, std::ostream& out, std::ostream& err) {
    serve_address address;
    std::string why, script;
    if (options.serving && !serve_address_parse(options.serve, &address, &why)) {
        err << "zev: " << why << '\n';
        return 2;
    }
    std::unique_ptr<osc_side> osc;
    serve_inbox inbox;
    if (options.osc_on && !(osc = osc_side_new(options, inbox, &why))) {
        err << "zev: " << why << '\n';
        return 2;
    }
    if (!options.script.empty() && options.script != "-" && !session_read_script(options.script, &script, err))
        return 1;
    serve_events events;
    serve_http http(inbox, events);
    if (options.serving && !http.bind(address, &why)) {
        err << "zev: " << why << '\n';
        return 2;
    }
    if (options.serving) {
        std::string url = "http://" + serve_address_authority(http.address().host, http.address().port) + "/";
        out << "serving " << url << std::endl;
        if (!serve_address_is_loopback(address.host))
            err << "zev: serving on " << address.host
                << ", not the loopback address: whoever reaches it can drive this patcher\n";
    }
    if (osc) osc->announce(out, err);

    catch_stop_signals();
    std::ostringstream early;
    t_object* top = nullptr;
    if (!session_open(options, early, err, &top)) return 1;
    serve_host host(top, events, out, err);
    host.capture() << early.str();
    output_install(host.capture());
    // Time follows the wall clock from here on, for the script too.
    wall_clock clock;
    fade_wall_clock_set([&clock] { clock.catch_up(); });
    host.run_script(script);
    host.publish();
    // From here on scripts come from the network: files stay in the patcher's folder and
    // the default folder.
    zev_confine_files(true);
    if (options.serving) http.start(host);
    if (osc) osc->start(host, err);
    serve_loop(inbox, host, osc.get(), clock);
    fade_wall_clock_set(nullptr);

    inbox.close();
    if (options.serving) http.stop();
    if (osc) osc->stop();
    t_object* last = host.top();
    session_close(last, host.capture());
    host.flush_terminal();
    return 0;
}
