// What a request prints, up to a bound; see capture.h.
#include "capture.h"

#include <charconv>

#include "signals.h"

zev_capture::zev_capture(std::size_t bound) : std::ostream(nullptr) {
    buffer_.bound = bound;
    buffer_.owner = this;
    // The base was started with a null buffer, which leaves the stream bad; rdbuf() also clears
    // that state, so writes work from here on.
    rdbuf(&buffer_);
}

std::string zev_capture::take() {
    std::string text = std::move(buffer_.text);
    // A moved-from string may keep its storage; the next request starts from nothing.
    std::string().swap(buffer_.text);
    buffer_.dropped = false;
    buffer_.reserve = 0;
    return text;
}

std::string zev_capture::bound_reason() const {
    std::size_t b = buffer_.bound;
    // A bound of 67108864 gives "64 MB"; one of 1000 gives "1000 bytes".
    std::string size = b % (1u << 20) == 0 ? std::to_string(b >> 20) + " MB" : std::to_string(b) + " bytes";
    return "the output passed its bound of " + size + "; the script stops here";
}

std::streamsize zev_capture::text_buffer::xsputn(const char* s, std::streamsize n) {
    constexpr std::size_t reserve_bound = 4096;
    auto size = static_cast<std::size_t>(n);
    // The reserve opens only after a drop and once no line is running. A write too big for what
    // remains of it falls through and is dropped whole.
    if (dropped && !zev_line_running() && reserve + size <= reserve_bound) {
        reserve += size;
        text.append(s, size);
        return n;
    }
    // Text that ends exactly at the bound still fits. Returning n for dropped text keeps the
    // stream good; a short count would set badbit and lose the closing lines too.
    if (dropped || text.size() + size > bound) {
        if (!dropped) zev_stop_for(owner->bound_reason());
        dropped = true;
        return n;
    }
    text.append(s, size);
    return n;
}

zev_capture::int_type zev_capture::text_buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
}

bool zev_parse_size(const std::string& text, std::size_t* size) {
    std::size_t number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || ec != std::errc()) return false;
    std::string unit(end, text.data() + text.size());
    int shift = unit.empty() ? 0 : unit == "K" ? 10 : unit == "M" ? 20 : unit == "G" ? 30 : -1;
    // "64M" gives 64 and shift 20, while "64MB" gives -1. That is tested first, so a negative
    // shift is never carried out.
    if (shift < 0 || number == 0 || number > (SIZE_MAX >> shift)) return false;
    *size = number << shift;
    return true;
}
