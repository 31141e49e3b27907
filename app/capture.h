// What a request run on a surface (the web view, OSC) prints, gathered up to a bound.
//
// The text is kept until taken; once what is held would pass the bound, the write that
// would pass it and every later one are dropped and the line running is asked to stop
// (zev_stop_for); the lines written after that line has stopped (the one saying why)
// still fit in a small reserve. So a message that prints a line per slot of a table in
// the billions costs at most the bound, and the host goes on serving.
//
// A surface keeps one per host, points the host's sinks and its interpreter at it, calls
// zev_stop_clear() before each request and take() after it.
#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

class zev_capture : public std::ostream {
public:
    static constexpr std::size_t default_bound = 64u << 20;
    explicit zev_capture(std::size_t bound = default_bound);
    zev_capture(const zev_capture&) = delete;
    zev_capture& operator=(const zev_capture&) = delete;

    // The text gathered since the last take, given up; the bound counts again from 0.
    std::string take();
    // Whether something was dropped since the last take.
    bool dropped() const { return buffer_.dropped; }
    std::size_t bound() const { return buffer_.bound; }
    void set_bound(std::size_t bound) { buffer_.bound = bound; }
    // The line a script says when it stops at the bound.
    std::string bound_reason() const;

private:
    struct text_buffer : std::streambuf {
        std::string text;
        std::size_t bound = default_bound;
        bool dropped = false;
        std::size_t reserve = 0;
        const zev_capture* owner = nullptr;
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
    };
    text_buffer buffer_;
};

// A size in bytes with an optional K, M or G (1024s); false when text is not one.
bool zev_parse_size(const std::string& text, std::size_t* size);
