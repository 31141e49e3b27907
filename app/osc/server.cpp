// The OSC side of zev on the network; see server.h.
#include "osc/server.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "serve/inbox.h"

namespace {

// The largest datagram UDP carries.
constexpr std::size_t max_datagram = 65536;
// Strangers named on standard error, each once; past this they are only counted.
constexpr std::size_t max_strangers = 16;

// Compares addresses and leaves the port out, so a program that sends from a new port each time
// counts as one peer.
bool same_peer(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family) return false;
    if (a.ss_family == AF_INET) {
        const auto &x = reinterpret_cast<const sockaddr_in&>(a), &y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    const auto &x = reinterpret_cast<const sockaddr_in6&>(a), &y = reinterpret_cast<const sockaddr_in6&>(b);
    return std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
}

socklen_t length_of(const sockaddr_storage& a) {
    return a.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

}  // namespace

osc_server::~osc_server() {
    // The thread polls and reads fd_, so it is joined before the descriptor is closed.
    stop();
    if (fd_ >= 0) close(fd_);
}

bool osc_server::bind(const serve_address& address, std::string* error) {
    // Checked before any socket is made, because read_datagrams uses the reader without asking
    // again.
    if (!reader_.ready(error)) return false;
    addrinfo hints{}, *found = nullptr;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    std::string port = std::to_string(address.port);
    if (int e = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); e != 0) {
        *error = "--osc: " + address.host + ": " + gai_strerror(e);
        return false;
    }
    std::string why = "no address";
    // The first address that binds is kept. When none does, why holds the last bind error, or "no
    // address" if no attempt got as far as bind.
    for (addrinfo* a = found; a; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) continue;
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0) {
            why = std::strerror(errno);
            close(fd);
            continue;
        }
        // Bursts from a busy controller wait in the kernel rather than being lost.
        int buffer = 8 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        int on = 1;
        // An unconnected UDP socket hears of refused datagrams only with this option on;
        // read_refusals lives off the queue it fills.
        if (a->ai_family == AF_INET) setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
        else setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
        sockaddr_storage bound{};
        socklen_t size = sizeof bound;
        // For port 0 the kernel has chosen a port by now; asking the socket gives the real one,
        // which address() then reports.
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
        address_.host = address.host;
        address_.port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                          : reinterpret_cast<sockaddr_in&>(bound).sin_port);
        fd_ = fd;
        break;
    }
    freeaddrinfo(found);
    if (fd_ < 0) *error = "--osc: cannot listen on " + address.host + ":" + port + ": " + why;
    return fd_ >= 0;
}

void osc_server::start(deliver_fn deliver) {
    // Set before the thread exists, so no request the thread posts can find deliver_ empty.
    deliver_ = std::move(deliver);
    thread_ = std::thread([this] { loop(); });
}

void osc_server::stop() {
    // loop() looks at the flag at least every 100 ms when idle, so the join is short. The joinable
    // test lets stop() run twice, as when the destructor follows an explicit stop, or without any
    // start().
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void osc_server::send(const sockaddr_storage& to, const void* data, std::size_t size) {
    // A refusal of an earlier datagram (to another peer, perhaps) is reported by the next
    // send, which then sends nothing: that send is made again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t sent = sendto(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                              length_of(to));
        // Any other error, such as a full send buffer, gives the datagram up at once, so the
        // caller never waits on a slow socket.
        if (sent >= 0 || (errno != ECONNREFUSED && errno != EHOSTUNREACH && errno != ENETUNREACH && errno != EINTR))
            return;
    }
}

std::vector<sockaddr_storage> osc_server::take_refusals() {
    std::lock_guard lock(mutex_);
    // Emptied under the same lock it is read under, so each refusal is handed out once.
    return std::exchange(refusals_, {});
}

std::vector<sockaddr_storage> osc_server::take_new_strangers() {
    std::lock_guard lock(mutex_);
    return std::exchange(new_strangers_, {});
}

void osc_server::loop() {
    while (!stopping_) {
        pollfd p{fd_, POLLIN, 0};
        // The timeout bounds two waits: how long stop() takes to be noticed, and how long packets
        // the inbox refused stay before they are offered again.
        if (poll(&p, 1, 100) < 0) continue;
        // poll reports POLLERR unasked. The error queue has to be emptied, or poll would return at
        // once on every pass.
        if (p.revents & POLLERR) read_refusals();
        if (p.revents & POLLIN) read_datagrams();
        // Packets the inbox had no room for are offered again.
        post_drain();
    }
}

void osc_server::read_datagrams() {
    // One buffer serves every datagram: the reader parses a copy and its packet holds values of
    // its own, so the next recvfrom may overwrite this.
    static thread_local std::vector<char> buffer(max_datagram);
    for (;;) {
        osc_incoming in;
        // recvfrom overwrites size with the length of the address it stored, so it is set afresh
        // for each datagram.
        socklen_t size = sizeof in.from;
        ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&in.from), &size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        ++received_;
        if (!peers_.allows(in.from)) {
            ++dropped_;
            std::lock_guard lock(mutex_);
            bool known = false;
            for (const sockaddr_storage& s : strangers_) known = known || same_peer(s, in.from);
            // strangers_ is never emptied, so at most 16 peers are named in a whole run, while
            // new_strangers_ holds those not yet collected by take_new_strangers().
            if (!known && strangers_.size() < max_strangers) {
                strangers_.push_back(in.from);
                new_strangers_.push_back(in.from);
            }
            continue;
        }
        // A malformed packet is queued as well, with its flag set, so the main thread sees it and
        // its sender.
        in.packet = reader_.read(buffer.data(), static_cast<std::size_t>(n));
        queue(std::move(in));
    }
}

// Datagrams that came back refused: the error queue holds each with the address it
// was sent to.
void osc_server::read_refusals() {
    for (;;) {
        sockaddr_storage to{};
        // Only the address in msg_name is used; the returned payload and the control data are read
        // to take the entry off the queue, and may be cut short.
        char data[64], control[512];
        iovec io{data, sizeof data};
        msghdr m{};
        m.msg_name = &to;
        m.msg_namelen = sizeof to;
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        if (recvmsg(fd_, &m, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return;
        std::lock_guard lock(mutex_);
        // Past the bound the entry is dropped but the loop goes on, since the error queue must
        // still be emptied.
        if (refusals_.size() < max_queued) refusals_.push_back(to);
    }
}

void osc_server::queue(osc_incoming in) {
    {
        std::lock_guard lock(mutex_);
        // When the queue is full the new packet is the one lost; those already waiting keep their
        // place and order.
        if (queued_.size() >= max_queued) {
            ++lost_;
            return;
        }
        queued_.push_back(std::move(in));
    }
    // Called after the block above has released mutex_, which post_drain locks itself and which
    // cannot be locked twice by one thread.
    post_drain();
}

void osc_server::post_drain() {
    {
        std::lock_guard lock(mutex_);
        // posted_ stays true from here until drain() takes the queue, so a burst of a thousand
        // packets needs one request, not a thousand.
        if (posted_ || queued_.empty()) return;
        posted_ = true;
    }
    inbox_.post([this] { drain(); return serve_answer{}; },
                [this](serve_answer a) {
                    // Refused (the inbox full or closing): the next packet posts again.
                    if (a.status == 200) return;
                    std::lock_guard lock(mutex_);
                    // queued_ is left as it was, so the packets keep their order for the next
                    // offer.
                    posted_ = false;
                });
}

void osc_server::drain() {
    std::vector<osc_incoming> taken;
    {
        std::lock_guard lock(mutex_);
        // The queue is emptied and posted_ cleared under one lock: a packet arriving before it is
        // in this batch, and one arriving after it posts a new request. None can be left queued
        // with no request to fetch it.
        taken.assign(std::make_move_iterator(queued_.begin()), std::make_move_iterator(queued_.end()));
        queued_.clear();
        posted_ = false;
    }
    // Runs with mutex_ released, so the network thread can go on queueing while the packets are
    // delivered, and deliver_ may call the take_ methods, which lock it.
    if (!taken.empty()) deliver_(taken);
}
