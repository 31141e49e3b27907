// OSC packets as the network thread reads them, in plain C++ values: the network
// thread may not make host symbols or touch host objects, so arguments stay strings and
// numbers until the main thread turns them into atoms.
//
// liblo reads every packet (messages and bundles, nested ones included); a datagram's
// messages, a bundle's in order, are one packet, delivered in one line and so in one
// scheduler turn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One argument: a long, a float (doubles and int64 already brought into range) or a
// string (an OSC string or symbol); any other type is kept as its type tag to be refused.
struct osc_arg {
    enum kind_t { long_arg, float_arg, string_arg, refused } kind = long_arg;
    std::int32_t l = 0;
    float f = 0;
    std::string s;
    char tag = 0;  // the OSC type tag
};

struct osc_message {
    std::string address;
    std::vector<osc_arg> args;
};

struct osc_packet {
    std::vector<osc_message> messages;
    bool malformed = false;
    bool held = false;  // a bundle inside it was for a later time
};

// Reads OSC packets with liblo, on one thread.
class osc_reader {
public:
    osc_reader();
    ~osc_reader();
    osc_reader(const osc_reader&) = delete;
    osc_reader& operator=(const osc_reader&) = delete;
    // false when liblo could not be set up (*why says so).
    bool ready(std::string* why) const;
    // The packet of a datagram; malformed when liblo could not read it whole.
    osc_packet read(const void* data, std::size_t size);

    struct impl;

private:
    std::unique_ptr<impl> impl_;
};

// The float and long of a double and an int64, brought into the host's range as its own
// conversions do: floats beyond the largest go to the largest, longs clamp to 32 bits.
float osc_float_of(double d);
std::int32_t osc_long_of(std::int64_t h);
