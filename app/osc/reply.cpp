// OSC messages going out; see reply.h.
#include "osc/reply.h"

#include <lo/lo.h>

namespace {

// These two mirror the layout of an OSC bundle, so that add_message can tell a bundle's size
// before building it.
constexpr std::size_t bundle_header = 16;  // "#bundle", the time tag
constexpr std::size_t element_header = 4;  // an element's size

void send_serialised(const osc_send_fn& send, const sockaddr_storage& to, const std::string& address, lo_message m) {
    std::size_t size = lo_message_length(m, address.c_str());
    std::vector<char> bytes(size);
    // Given a buffer, liblo writes into it instead of allocating one, so the bytes stay owned by
    // the vector.
    if (lo_message_serialise(m, address.c_str(), bytes.data(), &size)) send(to, bytes.data(), size);
}

}  // namespace

void osc_batch::add(const std::string& address, long ac, const t_atom* av) {
    lo_message m = lo_message_new();
    // When liblo could not make the message, m is null: the loop is skipped and add_message
    // ignores it.
    for (long i = 0; m && i < ac; ++i) {
        switch (atom_gettype(&av[i])) {
        case ZEV_LONG: lo_message_add_int32(m, atom_getlong(&av[i])); break;
        case ZEV_FLOAT: lo_message_add_float(m, atom_getfloat(&av[i])); break;
        case ZEV_SYM: lo_message_add_string(m, atom_getsym(&av[i])->s_name); break;
        default: break;
        }
    }
    add_message(address, m);
}

void osc_batch::add_strings(const std::string& address, const std::vector<std::string>& strings) {
    lo_message m = lo_message_new();
    for (const std::string& s : strings)
        if (m) lo_message_add_string(m, s.c_str());
    add_message(address, m);
}

void osc_batch::add_message(const std::string& address, void* message) {
    auto m = static_cast<lo_message>(message);
    if (!m) return;
    std::size_t size = lo_message_length(m, address.c_str());
    // Flushes first when this message would push the bundle past the limit. With 8000 bytes
    // waiting, a message of 164 makes 16 + 8000 + 4 + 164 = 8184 and joins them; one of 176 makes
    // 8196 and starts the next bundle. A message too large by itself is still accepted once
    // nothing waits, and goes out alone.
    if (!waiting_.empty() && bundle_header + waiting_bytes_ + element_header + size > osc_batch_bytes) flush();
    waiting_bytes_ += element_header + size;
    waiting_.push_back(part{address, m});
}

void osc_batch::flush() {
    if (waiting_.empty()) return;
    // A lone message is sent bare, without a bundle around it. If liblo cannot make the bundle, b
    // is null too and each message goes out in a datagram of its own.
    lo_bundle b = waiting_.size() > 1 ? lo_bundle_new(LO_TT_IMMEDIATE) : nullptr;
    if (b) {
        // The bundle takes the messages: freeing it frees them.
        for (const part& p : waiting_) lo_bundle_add_message(b, p.address.c_str(), static_cast<lo_message>(p.message));
        std::size_t size = lo_bundle_length(b);
        std::vector<char> bytes(size);
        if (lo_bundle_serialise(b, bytes.data(), &size)) send_(to_, bytes.data(), size);
        lo_bundle_free_recursive(b);
    } else {
        for (const part& p : waiting_) {
            send_serialised(send_, to_, p.address, static_cast<lo_message>(p.message));
            lo_message_free(static_cast<lo_message>(p.message));
        }
    }
    // Both branches have freed the messages by now, so the pointers must not outlive this call.
    waiting_.clear();
    waiting_bytes_ = 0;
}

// What still waits goes out when the batch leaves scope, so whatever send_ refers to must live at
// least as long as the batch.
osc_batch::~osc_batch() { flush(); }
