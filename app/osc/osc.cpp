// zev --osc; see osc.h.
#include "osc/osc.h"

#include <ostream>

#include "serve/address.h"

void osc_side::announce(std::ostream& out, std::ostream& err) {
    const serve_address& a = server_.address();
    out << "osc udp://" << serve_address_authority(a.host, a.port) << "/" << std::endl;
    if (!serve_address_is_loopback(a.host))
        err << "zev: osc on " << a.host << ", not the loopback address: the peers --osc-allow names can drive this patcher\n";
}

void osc_side::start(serve_host& host, std::ostream& err) {
    host_ = std::make_unique<osc_host>(host, server_, err);
    // The server's thread starts here, so host_ has to exist first: the lambda uses it without a
    // check.
    server_.start([this](std::vector<osc_incoming>& packets) { host_->deliver(packets); });
}

void osc_side::publish() {
    // Before start() there is no host_, and nothing to publish.
    if (host_) host_->publish();
}

void osc_side::stop() {
    // Stopping joins the network thread, the one that raises the received, dropped and lost
    // counts, so the numbers report() prints no longer move.
    server_.stop();
    if (host_) host_->report();
}

std::unique_ptr<osc_side> osc_side_new(const zev_options& options, serve_inbox& inbox, std::string* why) {
    serve_address address;
    if (!serve_address_parse(options.osc, &address, why, "--osc")) return nullptr;
    std::vector<osc_network> allowed;
    for (const std::string& text : options.osc_allow) {
        osc_network net;
        if (!osc_network_parse(text, &net, why)) return nullptr;
        allowed.push_back(net);
    }
    // An empty list admits loopback peers alone (osc_peers::allows), so a socket opened wider
    // would drop everyone it was opened for; that is refused here, before any socket exists.
    if (!serve_address_is_loopback(address.host) && allowed.empty()) {
        *why = "--osc on " + address.host + ", beyond the loopback address, needs --osc-allow ADDRESS[/PREFIX]";
        return nullptr;
    }
    auto side = std::make_unique<osc_side>(inbox, osc_peers(std::move(allowed)));
    if (!side->bind(address, why)) return nullptr;
    return side;
}
