// JSON text to a dictionary: the fast scanner for plain texts, else one pass of
// rapidjson's iterative SAX reader, which also words every error.
#include <new>
#include <string>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "dict_json_build.h"

using namespace zev::dict_detail;

namespace {

// In place: strings are decoded and numbers read where they stand, in a copy of the
// text, which costs less than rapidjson's copying of each string and number.
constexpr unsigned parse_flags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag |
                                 rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseNanAndInfFlag;

void report(std::string* error, std::size_t offset, const char* why) {
    if (error) *error = "JSON error at byte offset " + std::to_string(offset) + ": " + why;
}

t_dictionary* read_with_rapidjson(std::string_view text, std::string* error, bool* nomem) {
    std::string copy(text);
    builder b;
    rapidjson::InsituStringStream in(copy.data());
    rapidjson::Reader reader;
    rapidjson::ParseResult ok = reader.Parse<parse_flags>(in, b);
    if (ok) return b.take_root();
    *nomem = b.out_of_memory();
    report(error, ok.Offset(), b.why().empty() ? rapidjson::GetParseError_En(ok.Code()) : b.why().c_str());
    return nullptr;
}

t_dictionary* read_text(std::string_view text, std::string* error, bool* nomem) {
    std::size_t refused_at = 0;
    std::string why;
    {
        builder fast;
        scan_result r = json_scan(text, fast);
        if (r.outcome == scan_outcome::done) return fast.take_root();
        if (r.outcome == scan_outcome::refused) {
            refused_at = r.offset;
            why = fast.why();
            *nomem = fast.out_of_memory();
        }
    }  // what the scan built goes before the full reader builds again
    // A text the scanner reads whole holds no NUL. The reader takes a NUL for the end of
    // the text; one inside it is an error, and named before any other.
    if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        report(error, nul, "a NUL character");
        return nullptr;
    }
    if (!why.empty()) {
        report(error, refused_at, why.c_str());
        return nullptr;
    }
    return read_with_rapidjson(text, error, nomem);
}

}  // namespace

t_dictionary* zev::dict_detail::json_read(std::string_view text, std::string* error, bool* nomem) {
    *nomem = false;
    try {
        return read_text(text, error, nomem);
    } catch (const std::bad_alloc&) {
        *nomem = true;
        report(error, 0, "out of memory");
        return nullptr;
    }
}

t_dictionary* dictionary_fromjson(std::string_view text, std::string* error) {
    bool nomem = false;
    return json_read(text, error, &nomem);
}
