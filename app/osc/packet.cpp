// Reading OSC packets with liblo; see packet.h.
//
// liblo dispatches a packet only through a server. This one is never reached from the
// network: it is a local socket whose name is removed as soon as it is made, inside a
// private folder, and only its dispatch of the bytes we hand it is used. Its handler
// takes every address and every type, so liblo's own matching and coercion stay out of
// the way. A bundle runs when it arrives, whatever its time tag: the packet's own tag
// is made "immediately" before liblo reads it. A bundle inside it that liblo would hold
// for a later time refuses the packet, and the reader starts afresh
// without what liblo held.
#include "osc/packet.h"

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <lo/lo.h>

struct osc_reader::impl {
    lo_server server = nullptr;
    osc_packet* current = nullptr;  // the packet being read
    std::string why;
    void open();
    ~impl() {
        if (server) lo_server_free(server);
    }
};

namespace {

void quiet_errors(int, const char*, const char*) {}

// liblo points into the packet, 4-byte aligned: values are copied out, never read
// through its 8-byte union.
template <class T>
T value_at(const lo_arg* a) {
    T v;
    std::memcpy(&v, a, sizeof v);
    return v;
}

osc_arg arg_of(char type, const lo_arg* a) {
    osc_arg out;
    out.tag = type;
    switch (type) {
    case LO_INT32: out.kind = osc_arg::long_arg, out.l = value_at<std::int32_t>(a); break;
    case LO_INT64: out.kind = osc_arg::long_arg, out.l = osc_long_of(value_at<std::int64_t>(a)); break;
    case LO_FLOAT: out.kind = osc_arg::float_arg, out.f = value_at<float>(a); break;
    case LO_DOUBLE: out.kind = osc_arg::float_arg, out.f = osc_float_of(value_at<double>(a)); break;
    case LO_STRING:
    case LO_SYMBOL: out.kind = osc_arg::string_arg, out.s = reinterpret_cast<const char*>(a); break;
    default: out.kind = osc_arg::refused;
    }
    return out;
}

int take_message(const char* path, const char* types, lo_arg** argv, int argc, lo_message, void* data) {
    auto* self = static_cast<osc_reader::impl*>(data);
    if (!self->current) return 0;
    osc_message m;
    m.address = path ? path : "";
    for (int i = 0; i < argc; ++i) m.args.push_back(arg_of(types[i], argv[i]));
    self->current->messages.push_back(std::move(m));
    return 0;
}

}  // namespace

float osc_float_of(double d) {
    if (std::isnan(d) || std::isinf(d)) return static_cast<float>(d);
    if (d > FLT_MAX) return FLT_MAX;
    if (d < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(d);
}

std::int32_t osc_long_of(std::int64_t h) {
    if (h > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (h < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(h);
}

void osc_reader::impl::open() {
    if (server) lo_server_free(server);
    server = nullptr;
    char folder[] = "/tmp/zev-osc-XXXXXX";
    if (!mkdtemp(folder)) {
        why = "could not make a folder for the OSC reader";
        return;
    }
    std::string socket = std::string(folder) + "/reader";
    server = lo_server_new_with_proto(socket.c_str(), LO_UNIX, quiet_errors);
    unlink(socket.c_str());
    rmdir(folder);
    if (!server) {
        why = "liblo could not make its OSC reader";
        return;
    }
    lo_server_enable_coercion(server, 0);
    lo_server_add_method(server, nullptr, nullptr, take_message, this);
}

osc_reader::osc_reader() : impl_(std::make_unique<impl>()) { impl_->open(); }

osc_reader::~osc_reader() = default;

bool osc_reader::ready(std::string* why) const {
    if (impl_->server) return true;
    *why = impl_->why;
    return false;
}

osc_packet osc_reader::read(const void* data, std::size_t size) {
    osc_packet packet;
    impl_->current = &packet;
    // liblo reads in place and turns byte orders around: it gets a copy.
    std::vector<char> bytes(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    static const char bundle[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0};
    static const char immediately[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    if (bytes.size() >= 16 && std::memcmp(bytes.data(), bundle, 8) == 0) std::memcpy(bytes.data() + 8, immediately, 8);
    int used = bytes.empty() ? -1 : lo_server_dispatch_data(impl_->server, bytes.data(), bytes.size());
    impl_->current = nullptr;
    if (lo_server_events_pending(impl_->server)) {
        packet.messages.clear();
        packet.held = true;
        impl_->open();
    }
    if (used < 0) {
        packet.messages.clear();
        packet.malformed = true;
    }
    return packet;
}
