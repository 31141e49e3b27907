// The console: formatted lines handed to the host's console sink.
//
// A line is formatted in full whatever its length (measured first, then written), so no
// message is ever cut. Without a sink the line goes to standard error.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "context.h"
#include "zev/console.h"

namespace {

std::string vformat(const char* fmt, va_list ap) {
    if (!fmt) return "";
    va_list measure;
    va_copy(measure, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    if (n <= 0) return "";
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, ap);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

void emit(console_kind kind, const t_object* source, std::string text) {
    t_console_line line{kind, source, std::move(text)};
    console_sink sink = zev::host::ctx().console;  // a copy: the sink may replace itself
    if (sink) {
        sink(line);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", kind == console_kind::error ? "error" : "post", line.text.c_str());
}

}  // namespace

void object_error(const t_object* x, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    emit(console_kind::error, x, std::move(text));
}

void object_post(const t_object* x, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    emit(console_kind::post, x, std::move(text));
}

void error(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    emit(console_kind::error, nullptr, std::move(text));
}

void post(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    emit(console_kind::post, nullptr, std::move(text));
}
