// The script reader: statements, separators, comments and quoting.
#include <gtest/gtest.h>

#include <zev/text.h>

#include "script.h"

namespace {

// The statements of a line as "words | words | ...", words in the host's text form.
std::string statements_text(const std::vector<script_statement>& statements) {
    // The separator goes in before every statement but the first, so no statements give "" and a
    // single one stands bare.
    std::string text;
    for (const auto& s : statements) {
        if (!text.empty()) text += " | ";
        text += atoms_to_text(static_cast<long>(s.words.size()), s.words.data());
    }
    return text;
}

struct line_case {
    const char* line;
    const char* statements;
};

// A semicolon separates only as a word of its own: "a 1;b 2" is one statement whose middle word is
// the symbol "1;b". A hash opens a comment only where a word begins, so "a#b" stays whole. A
// quoted "3" stays a symbol and is written back with its quotes, unlike the number 3.
const line_case line_cases[] = {
    {"", ""},
    {"   \t ", ""},
    {"p store 3", "p store 3"},
    {"  osc::freq   440.5  ", "osc::freq 440.5"},
    {"x 1 2 3", "x 1 2 3"},
    {":new p vexilstorage p ; p getcurrent", ":new p vexilstorage p | p getcurrent"},
    {"a 1;b 2", "a \"1;b\" 2"},
    {"a 1 ; ; b 2 ;", "a 1 | b 2"},
    {"; a", "a"},
    {"p store 3 # keep slot 3", "p store 3"},
    {"# only a comment", ""},
    {"p name \"#hash\" ; q \";\"", "p name #hash | q \";\""},
    {"p name \"a b\"", "p name \"a b\""},
    {"p name a#b", "p name a#b"},
    {"p \"3\" 3 3.0 -0.0", "p \"3\" 3 3.0 -0.0"},
    {"p \"say \\\"hi\\\"\"", "p \"say \\\"hi\\\"\""},
};

TEST(script, statements_of_a_line) {
    for (const auto& c : line_cases) {
        std::vector<script_statement> out;
        std::string error;
        ASSERT_TRUE(script_parse_line(c.line, 7, &out, &error)) << c.line << ": " << error;
        EXPECT_EQ(statements_text(out), c.statements) << c.line;
        // The line number passed in, 7, must reach every statement, including those after a
        // semicolon.
        for (const auto& s : out) EXPECT_EQ(s.line, 7);
    }
}

TEST(script, an_open_quote_keeps_nothing_of_the_line) {
    // In the second case "a 1" is already complete when the quote is found open, and still out
    // must end up empty: a line counts whole or not at all.
    for (const char* line : {"p name \"open", "a 1 ; p \"x ; y", "\""}) {
        std::vector<script_statement> out;
        std::string error;
        EXPECT_FALSE(script_parse_line(line, 1, &out, &error)) << line;
        EXPECT_TRUE(out.empty()) << line;
        EXPECT_EQ(error, "a quoted word does not close");
    }
}

TEST(script, directives_are_symbols_with_a_colon) {
    // Only the first word decides, so ":print" after a symbol or a number is an ordinary word,
    // while a lone colon is already a directive.
    struct {
        const char* line;
        bool directive;
    } cases[] = {{":print p", true}, {"p :print", false}, {"3 :print", false}, {":", true}};
    for (const auto& c : cases) {
        std::vector<script_statement> out;
        // The error text is optional: a null pointer is accepted for it.
        ASSERT_TRUE(script_parse_line(c.line, 1, &out, nullptr));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(script_is_directive(out[0]), c.directive) << c.line;
    }
}

}  // namespace
