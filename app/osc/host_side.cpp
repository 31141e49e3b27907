// The main thread's side of zev --osc; see host_side.h.
#include "osc/host_side.h"

#include <netinet/in.h>

#include <cstring>
#include <ostream>

#include <zev/attr.h>
#include <zev/object.h>
#include <zev/patcher.h>
#include <zev/raii.h>

#include "osc/address_space.h"
#include "osc/changes.h"
#include "osc/reply.h"
#include "serve/host_side.h"

namespace {

// The sender's host at another port.
sockaddr_storage at_port(sockaddr_storage to, int port) {
    // 0, the port when a message gave none, keeps the port the packet came from.
    if (port <= 0) return to;
    // Whatever is not IPv4 is taken as IPv6, so no other family may reach this. Ports are stored
    // in network byte order.
    if (to.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(to).sin_port = htons(static_cast<std::uint16_t>(port));
    else reinterpret_cast<sockaddr_in6&>(to).sin6_port = htons(static_cast<std::uint16_t>(port));
    return to;
}

bool same_endpoint(const sockaddr_storage& a, const sockaddr_storage& b) {
    // Compares the printed forms, since two sockaddr_storage for one endpoint may differ in unused
    // bytes.
    return osc_peer_text(a) == osc_peer_text(b);
}

// A line zev printed, as a reply: an error of the script ("zev: N: TEXT", N the message
// of the packet), an error or a post of an object ("error PATH: TEXT"), or a message
// out of a dump outlet ("PATH: SELECTOR ATOMS").
void reply_line(osc_batch& out, const std::string& line, const std::vector<std::string>& addresses) {
    if (line.starts_with("zev: ")) {
        // For "zev: 2: no box at x" the search starts at 5 and finds the colon at 6: N is 2, the
        // text starts at 8 and the address is addresses[1].
        std::size_t colon = line.find(": ", 5);
        std::size_t n = colon == std::string::npos ? 0 : std::strtoul(line.c_str() + 5, nullptr, 10);
        // strtoul gives 0 where no number stands, and a number beyond the list belongs to no
        // message either; both send an empty address.
        std::string address = n >= 1 && n <= addresses.size() ? addresses[n - 1] : "";
        out.add_strings("/zev/error", {address, colon == std::string::npos ? line : line.substr(colon + 2)});
        return;
    }
    const char* kind = "/zev/reply";
    std::string rest = line;
    for (std::string word : {"error", "post"}) {
        // The word has to end here, so a path that merely begins with it, such as "errors", is
        // left alone.
        if (!line.starts_with(word) || line.size() == word.size() || (line[word.size()] != ' ' && line[word.size()] != ':'))
            continue;
        if (word == "error") kind = "/zev/error";
        // A space is dropped and a colon kept: "error osc: x" leaves "osc: x", while "error: x"
        // leaves ": x", whose path is empty.
        rest = line.substr(line[word.size()] == ' ' ? word.size() + 1 : word.size());
    }
    std::string path, text = rest;
    if (std::size_t colon = rest.find(':'); colon != std::string::npos) {
        path = rest.substr(0, colon);
        text = rest.substr(colon + (rest.compare(colon, 2, ": ") == 0 ? 2 : 1));
    }
    out.add_strings(kind, {path.empty() ? "" : osc_address_of(path), text});
}

void answer_query(osc_batch& out, const osc_action& a, const std::string& address) {
    t_object* o = jbox_get_object(a.box);
    long ac = 0;
    t_atom* av = nullptr;
    t_zev_err result = a.attr ? object_attr_getvalueof(o, a.attr, &ac, &av) : object_getvalueof(o, &ac, &av);
    zev::atoms value(ac, av);
    if (result != ZEV_ERR_NONE) out.add_strings("/zev/error", {address, osc_path_of(address) + " has no value"});
    else out.add(address, static_cast<long>(value.size()), value.data());
}

}  // namespace

osc_host::osc_host(serve_host& host, osc_server& server, std::ostream& err)
    : host_(host), server_(server), err_(err), changes_(std::make_unique<osc_changes>()) {}

osc_host::~osc_host() = default;

osc_send_fn osc_host::sender() {
    // Captures this, so a batch made with it must not outlive the osc_host.
    return [this](const sockaddr_storage& to, const void* data, std::size_t size) { server_.send(to, data, size); };
}

void osc_host::deliver(std::vector<osc_incoming>& packets) {
    for (const osc_incoming& in : packets) run_packet(in);
    run_ += packets.size();
}

// Works in two passes: every message is translated before anything runs, and one refusal keeps the
// whole packet from running. Statements then run together, and after them come queries and
// subscriptions in message order.
void osc_host::run_packet(const osc_incoming& in) {
    osc_batch out(sender(), in.from);
    if (in.packet.malformed || in.packet.held) {
        refuse(out, in.from, "", in.packet.malformed ? "not an OSC packet"
                                                     : "a bundle inside a bundle has a time tag; zev runs bundles as they come");
        return;
    }
    // Sized in advance so that actions, messages and addresses share one index, which the replies
    // rely on.
    std::vector<osc_action> actions(in.packet.messages.size());
    std::vector<std::string> addresses;
    bool refused = false;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const osc_message& m = in.packet.messages[i];
        addresses.push_back(m.address);
        std::string why;
        // The line is the message's number from 1; it comes back in "zev: N: TEXT", and reply_line
        // finds the address at N - 1.
        if (!osc_translate(host_.top(), m, static_cast<long>(i + 1), &actions[i], &why)) {
            refuse(out, in.from, m.address, why);
            refused = true;
        }
    }
    err_.flush();
    if (refused) return;
    std::vector<script_statement> statements;
    for (const osc_action& a : actions)
        if (a.kind == osc_action::statement) statements.push_back(a.words);
    std::vector<std::string> lines;
    if (!statements.empty()) lines = host_.run_statements(statements);
    std::size_t shown = std::min(lines.size(), max_reply_lines);
    for (std::size_t i = 0; i < shown; ++i) reply_line(out, lines[i], addresses);
    if (shown < lines.size())
        out.add_strings("/zev/error", {"", std::to_string(lines.size() - shown) + " more lines not sent"});
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const osc_action& a = actions[i];
        // A query sees what all statements of its packet did, also those that stand after it.
        if (a.kind == osc_action::query) answer_query(out, a, addresses[i]);
        else if (a.kind == osc_action::subscribe) subscribe(in.from, a.port, addresses[i], out);
        else if (a.kind == osc_action::unsubscribe) unsubscribe(in.from, a.port);
    }
}

// The sender may not be listening (oscsend is not): the terminal hears it too.
void osc_host::refuse(osc_batch& out, const sockaddr_storage& from, const std::string& address, const std::string& why) {
    out.add_strings("/zev/error", {address, why});
    err_ << "zev: osc: " << osc_peer_text(from) << (address.empty() ? "" : " " + address) << ": " << why << '\n';
}

void osc_host::subscribe(const sockaddr_storage& from, int port, const std::string& address, osc_batch& out) {
    sockaddr_storage to = at_port(from, port);
    bool known = false;
    // Subscribing again adds no second entry and is not held to the limit, but still gets the
    // reply and the full state.
    for (const subscriber& s : subscribers_) known = known || same_endpoint(s.to, to);
    if (!known && subscribers_.size() >= max_subscribers) {
        out.add_strings("/zev/error", {address, "already " + std::to_string(max_subscribers) + " subscribers"});
        return;
    }
    if (!known) subscribers_.push_back(subscriber{to, 0});
    out.add_strings("/zev/reply", {address, "subscribed " + osc_peer_text(to)});
    // Hands over the confirmation before send_state fills a batch of its own for the subscriber,
    // which may be at another port.
    out.flush();
    send_state(to);
}

void osc_host::unsubscribe(const sockaddr_storage& from, int port) {
    // The port is resolved as in subscribe: whoever subscribed with port 9000 has to name it
    // again, or the sender's own port is looked up and that entry stays.
    sockaddr_storage to = at_port(from, port);
    std::erase_if(subscribers_, [&](const subscriber& s) { return same_endpoint(s.to, to); });
}

void osc_host::send_state(const sockaddr_storage& to) {
    osc_batch out(sender(), to);
    changes_->state(host_.top(), out);
}

void osc_host::drop_refusing() {
    for (const sockaddr_storage& refused : server_.take_refusals()) {
        for (subscriber& s : subscribers_)
            if (same_endpoint(s.to, refused)) ++s.refusals;
    }
    std::erase_if(subscribers_, [this](const subscriber& s) {
        // Refusals add up over an entry's life and are not reset here; the entry goes once the
        // count reaches max_refusals. The predicate also prints, which works because erase_if asks
        // it once per entry.
        if (s.refusals < max_refusals) return false;
        err_ << "zev: osc: " << osc_peer_text(s.to) << " no longer listens; unsubscribed\n";
        return true;
    });
}

void osc_host::name_strangers() {
    for (const sockaddr_storage& stranger : server_.take_new_strangers())
        err_ << "zev: osc: dropping packets from " << osc_peer_text(stranger) << ", not in --osc-allow\n";
}

void osc_host::publish() {
    name_strangers();
    drop_refusing();
    if (subscribers_.empty()) {
        changes_->forget(host_.top());
        return;
    }
    std::vector<std::unique_ptr<osc_batch>> outs;
    for (const subscriber& s : subscribers_)
        outs.push_back(std::make_unique<osc_batch>(
            sender(), s.to));
    // Collected once for all subscribers: collecting uses up the changes, so a second call for the
    // next subscriber would not bring them again.
    changes_->collect(host_.top(), [&outs](const std::string& address, long ac, const t_atom* av) {
        for (auto& out : outs) out->add(address, ac, av);
    });
    err_.flush();
}

void osc_host::report() {
    // A run stopped before its last turn published still names them.
    name_strangers();
    // This line is always printed; the counts of dropped and lost packets follow only when they
    // are not 0.
    err_ << "zev: osc: " << server_.received() << " packets read, " << run_ << " run\n";
    if (server_.dropped() > 0)
        err_ << "zev: osc: " << server_.dropped() << " packets from peers not in --osc-allow were dropped\n";
    if (server_.lost() > 0) err_ << "zev: osc: " << server_.lost() << " packets were lost: zev could not keep up\n";
    err_.flush();
}
