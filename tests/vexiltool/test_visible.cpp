// What vexiltool makes of bytes a terminal or a strict JSON reader must not meet: UTF-8
// that is not strict (overlong forms, surrogates, cut sequences) counts as bytes that
// are not UTF-8.
#include <gtest/gtest.h>

#include "visible.h"

namespace {

TEST(visible, escapes_controls_and_bytes_that_are_not_utf8) {
    struct {
        const char* text;
        const char* shown;
        const char* valid;
    } cases[] = {
        {"plain text", "plain text", "plain text"},
        {"\x1b]0;t\x07", "\\x1b]0;t\\x07", "\x1b]0;t\x07"},
        {"a\tb\nc\x7f", "a\\x09b\\x0ac\\x7f", "a\tb\nc\x7f"},
        {"c1 \xc2\x9b", "c1 \\xc2\\x9b", "c1 \xc2\x9b"},
        {"nbsp \xc2\xa0, caf\xc3\xa9, \xf0\x9f\x8e\xb9", "nbsp \xc2\xa0, caf\xc3\xa9, \xf0\x9f\x8e\xb9",
         "nbsp \xc2\xa0, caf\xc3\xa9, \xf0\x9f\x8e\xb9"},
        {"lone \x9b", "lone \\x9b", "lone \xef\xbf\xbd"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf", "overlong \xef\xbf\xbd\xef\xbf\xbd"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80", "surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"cut \xe2\x82", "cut \\xe2\\x82", "cut \xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visible_text(c.text), c.shown) << c.text;
        EXPECT_EQ(valid_utf8(c.text), c.valid) << c.text;
    }
}

TEST(visible, a_symbol_with_an_escape_stands_quoted) {
    struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"osc::gain", "osc::gain"},
        {"a\x1b" "b", "\"a\\x1bb\""},
        {"a b\x1b", "\"a b\\x1b\""},
        {"\\x1b", "\"\\\\x1b\""},  // the name's own backslash is doubled
    };
    for (const auto& c : cases) EXPECT_EQ(visible_symbol(gensym(c.name)), c.shown) << c.name;
}

}  // namespace
