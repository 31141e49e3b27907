// The floor the JSON figures are measured against: rapidjson's SAX reader with a
// handler that only counts events, over the same text.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <rapidjson/reader.h>

struct sax_counter : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, sax_counter> {
    std::size_t events = 0;
    bool Default() {
        ++events;
        return true;
    }
};

// The events in text; stops the benchmark when the text does not parse.
inline std::size_t sax_count(const std::string& text) {
    sax_counter c;
    rapidjson::Reader reader;
    rapidjson::StringStream in(text.c_str());
    if (!reader.Parse(in, c)) {
        std::fprintf(stderr, "the floor parse failed\n");
        std::abort();
    }
    return c.events;
}
