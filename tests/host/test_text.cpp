// The atom text form: float and symbol tables, word reading, seeded round trips, and
// the message-buffer calls with their allocation failures.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dict_check.h"
#include "zev/text.h"

namespace {

using text_test = host_leak_check;

// Fills the fields directly, so that the exact float, including a NaN or a negative zero, is what
// the atom holds.
t_atom float_atom(float f) {
    t_atom a;
    a.a_type = ZEV_FLOAT;
    a.a_w.w_float = f;
    return a;
}

t_atom sym_atom(const std::string& s) {
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value. The
// test carries on after a failed read, so callers check the size before they index the result.
std::vector<t_atom> read_back(const std::string& text) {
    std::vector<t_atom> atoms;
    EXPECT_TRUE(text_to_atoms(text, atoms)) << text;
    return atoms;
}

TEST_F(text_test, floats_are_shortest_and_read_back_as_the_same_float) {
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity is written as 1e+39, which is beyond the largest float (about 3.4e+38) and so reads
    // back as infinity. 16777217 has no float of its own and is already 16777216 when it is
    // stored. Both signs of NaN share one text.
    struct {
        float value;
        const char* text;
    } cases[] = {{2.5f, "2.5"},       {3.0f, "3.0"},           {-0.0f, "-0.0"},     {0.0f, "0.0"},
                 {1e20f, "1e+20"},    {0.1f, "0.1"},           {16777217.0f, "16777216.0"},
                 {1e-45f, "1e-45"},   {1.1754942e-38f, "1.1754942e-38"},
                 {3.4028235e38f, "3.4028235e+38"},             {-123456792.0f, "-123456792.0"},
                 {inf, "1e+39"},      {-inf, "-1e+39"},
                 {std::numeric_limits<float>::quiet_NaN(), "NaN"},           {-std::numeric_limits<float>::quiet_NaN(), "NaN"}};
    for (const auto& c : cases) {
        t_atom a = float_atom(c.value);
        EXPECT_EQ(atom_to_text(&a), c.text);
        std::vector<t_atom> back = read_back(c.text);
        ASSERT_EQ(back.size(), 1u) << c.text;
        // This also holds for the NaN rows, so atom_equal has to count two NaNs as equal, which a
        // plain == would not.
        EXPECT_TRUE(atom_equal(a, back[0])) << c.text;
    }
}

TEST_F(text_test, symbols_are_quoted_exactly_when_reading_would_change_them) {
    // Quotes appear where the bare word would read as a number, be split, or contain a special
    // character. "inf" stays bare because the reader takes it for a symbol, while "NaN" is the
    // text of a float and needs quotes. 99999999999 is too large for a long and has no point or
    // exponent, so it reads as a symbol without them.
    struct {
        const char* symbol;
        const char* text;
    } cases[] = {{"abc", "abc"},          {"", "\"\""},             {"a b", "\"a b\""},
                 {"tab\there", "\"tab\there\""},                    {"12", "\"12\""},
                 {"-3.5", "\"-3.5\""},    {"1e5", "\"1e5\""},       {"+7", "\"+7\""},
                 {".5", "\".5\""},        {"5.", "\"5.\""},         {"1e+99", "\"1e+99\""},
                 {"a\"b", "\"a\\\"b\""},  {"back\\slash", "\"back\\\\slash\""},
                 {"semi;", "\"semi;\""},  {"com,ma", "\"com,ma\""}, {"inf", "inf"},
                 {"nan", "nan"},          {"NaN", "\"NaN\""},     {"-NaN", "-NaN"},
                 {"1e", "1e"},            {"-", "-"},
                 {"0x10", "0x10"},        {"99999999999", "99999999999"},
                 {"\"", "\"\\\"\""},      {"caf\xc3\xa9", "caf\xc3\xa9"}};
    for (const auto& c : cases) {
        t_atom a = sym_atom(c.symbol);
        EXPECT_EQ(atom_to_text(&a), c.text) << c.symbol;
        std::vector<t_atom> back = read_back(c.text);
        ASSERT_EQ(back.size(), 1u) << c.text;
        EXPECT_TRUE(atom_equal(a, back[0])) << c.symbol;
    }
}

// 2147483648 is one past the largest long and becomes a symbol instead of wrapping. With an
// exponent, values out of range are still floats: 1e-60 goes to zero and -1e+40 to negative
// infinity. Quotes around 12 make it a symbol, and a quote inside a word, as in x"y, is an
// ordinary character.
TEST_F(text_test, plain_words_read_as_longs_floats_or_symbols) {
    std::vector<t_atom> atoms =
        read_back("  12 -2147483648 2147483648 +5 007 1.5 1e3 1e-60 -1e+40 inf abc \"12\" x\"y  ");
    ASSERT_EQ(atoms.size(), 13u);
    const e_zev_kind kinds[] = {ZEV_LONG,  ZEV_LONG,  ZEV_SYM,   ZEV_LONG, ZEV_LONG, ZEV_FLOAT, ZEV_FLOAT,
                               ZEV_FLOAT, ZEV_FLOAT, ZEV_SYM,   ZEV_SYM,  ZEV_SYM,  ZEV_SYM};
    for (std::size_t i = 0; i < atoms.size(); ++i) EXPECT_EQ(atoms[i].a_type, kinds[i]) << i;
    EXPECT_EQ(atoms[1].a_w.w_long, std::numeric_limits<t_zev_long>::min());
    EXPECT_EQ(atoms[3].a_w.w_long, 5);
    EXPECT_EQ(atoms[4].a_w.w_long, 7);
    EXPECT_EQ(atoms[6].a_w.w_float, 1000.0f);
    EXPECT_EQ(atoms[7].a_w.w_float, 0.0f);
    EXPECT_EQ(atoms[8].a_w.w_float, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(atoms[11].a_w.w_sym, gensym("12"));
    EXPECT_EQ(atoms[12].a_w.w_sym, gensym("x\"y"));

    std::vector<t_atom> open;
    // An unclosed quote makes the call return false, yet the atoms read so far are delivered, the
    // last one running to the end of the text.
    EXPECT_FALSE(text_to_atoms("a \"never closed", open));
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[1].a_w.w_sym, gensym("never closed"));
    // The vector still holds two atoms here, so this also shows that a read replaces the old
    // contents. Blank text counts as success with no atoms.
    EXPECT_TRUE(text_to_atoms(" \t\n", open));
    EXPECT_TRUE(open.empty());
}

TEST_F(text_test, random_atom_lists_read_back_exactly) {
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 rng(7);
    // Mostly characters that matter to the reader: blanks, quotes, backslashes, separators and the
    // parts of numbers. Short strings of these often look like numbers or need escapes.
    static const char alphabet[] = "ab \"\\;,\t.e-+09";
    for (int round = 0; round < 2000; ++round) {
        std::vector<t_atom> atoms(rng() % 6);
        for (t_atom& a : atoms) {
            switch (rng() % 3) {
            case 0:
                atom_setlong(&a, static_cast<t_zev_long>(rng()));
                break;
            case 1: {
                // Random bits reach infinities, denormals and negative zero, which a random
                // decimal value would rarely hit. NaN is swapped for 1.0.
                std::uint32_t bits = rng();
                float f;
                std::memcpy(&f, &bits, sizeof f);
                a = float_atom(std::isnan(f) ? 1.0f : f);
                break;
            }
            default: {
                std::string s;
                // Lengths run from 0 to 4, so empty symbols occur too. The -1 keeps the array's
                // closing zero out of the choice.
                for (int n = static_cast<int>(rng() % 5); n > 0; --n) s += alphabet[rng() % (sizeof alphabet - 1)];
                a = sym_atom(s);
            }
            }
        }
        std::string text = atoms_to_text(static_cast<long>(atoms.size()), atoms.data());
        std::vector<t_atom> back = read_back(text);
        ASSERT_EQ(back.size(), atoms.size()) << text;
        for (std::size_t i = 0; i < atoms.size(); ++i) ASSERT_TRUE(atom_equal(atoms[i], back[i])) << text;
    }
}

TEST_F(text_test, readatom_gives_one_atom_per_call_until_none_is_left) {
    std::string_view text = "1 2.5 \"a b\"  sym ";
    t_zev_size pos = 0;
    std::vector<std::string> seen;
    t_atom a;
    while (readatom(text, &pos, &a)) seen.push_back(atom_to_text(&a));
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2.5", "\"a b\"", "sym"}));
    // The position has also moved past the trailing blank, so calling again at the end finds
    // nothing.
    EXPECT_EQ(pos, text.size());
    EXPECT_EQ(readatom(text, &pos, &a), 0);
    pos = text.size() + 5;  // a position past the end reads nothing
    EXPECT_EQ(readatom(text, &pos, &a), 0);
}

TEST_F(text_test, binbuf_text_goes_into_a_handle_and_failure_keeps_it) {
    t_atom atoms[3];
    atom_setlong(&atoms[0], 3);
    atoms[1] = float_atom(0.5f);
    atoms[2] = sym_atom("two words");
    t_binbuf* b = binbuf_new();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(binbuf_set(b, nullptr, 3, atoms), ZEV_ERR_NONE);
    // The handle starts empty, so binbuf_totext has to grow it. The size it reports leaves out the
    // closing zero, which is checked separately below.
    t_zev_handle h = newhandle(0);
    t_zev_size size = 99;
    EXPECT_EQ(binbuf_totext(b, h, &size), ZEV_ERR_NONE);
    EXPECT_EQ(std::string(*h, size), "3 0.5 \"two words\"");
    EXPECT_EQ((*h)[size], '\0');

    binbuf_set(b, gensym("sel"), 1, atoms);
    fault_arm(fault_kind::alloc, 1);
    // A failed call reports size 0 but leaves the old text in the handle. That text is therefore
    // compared as a zero-terminated string, since the size no longer gives its length.
    EXPECT_NE(binbuf_totext(b, h, &size), ZEV_ERR_NONE);
    fault_disarm();
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(std::string(*h), "3 0.5 \"two words\"");
    EXPECT_EQ(binbuf_totext(b, h, &size), ZEV_ERR_NONE);
    EXPECT_EQ(std::string(*h, size), "sel 3");
    disposhandle(h);
    object_free(b);
}

TEST_F(text_test, atom_setparse_reads_quoted_attribute_text) {
    // A zero count and a null pointer ask the call to allocate the atoms, which are freed with
    // sysmem_freeptr at the end.
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(atom_setparse(&ac, &av, "@defrect 1.000000 2 @title \"Client window\" @toolbarid \"\""),
              ZEV_ERR_NONE);
    ASSERT_EQ(ac, 7);
    EXPECT_EQ(av[1].a_type, ZEV_FLOAT);
    EXPECT_EQ(av[4].a_w.w_sym, gensym("Client window"));
    EXPECT_EQ(av[6].a_w.w_sym, gensym(""));

    // With an array given, the count passes in its capacity. Three atoms do not fit into two
    // places, so the call fails and leaves the count at 2.
    t_atom room[2];
    t_atom* given = room;
    long capacity = 2;
    EXPECT_EQ(atom_setparse(&capacity, &given, "a b c"), ZEV_ERR_GENERIC);
    EXPECT_EQ(capacity, 2);
    EXPECT_EQ(atom_setparse(&capacity, &given, "a 1"), ZEV_ERR_NONE);
    EXPECT_EQ(capacity, 2);
    EXPECT_EQ(room[1].a_w.w_long, 1);

    t_atom* none = nullptr;
    long count = 0;
    fault_arm(fault_kind::alloc, 1);
    EXPECT_EQ(atom_setparse(&count, &none, "x y"), ZEV_ERR_OUT_OF_MEM);
    fault_disarm();
    EXPECT_EQ(none, nullptr);
    sysmem_freeptr(av);
}

TEST_F(text_test, atom_gettext_quotes_with_flag_1_and_respects_the_buffer) {
    t_atom atoms[2];
    atoms[0] = sym_atom("a b");
    atoms[1] = float_atom(2.0f);
    long size = 0;
    char* text = nullptr;
    ASSERT_EQ(atom_gettext(2, atoms, &size, &text, ZEV_TEXT_QUOTE), ZEV_ERR_NONE);
    EXPECT_STREQ(text, "\"a b\" 2.0");
    // Nine characters and the closing zero.
    EXPECT_EQ(size, 10);
    sysmem_freeptr(text);

    char small[6];
    char* given = small;
    long room = sizeof small;
    // The seven characters and a closing zero need 8 bytes and there are 6. Nothing is cut short:
    // the buffer is left as an empty string.
    EXPECT_EQ(atom_gettext(2, atoms, &room, &given, 0), ZEV_ERR_GENERIC);  // "a b 2.0" does not fit
    EXPECT_STREQ(small, "");
    // The same variable carries the capacity in and the size out, so it is set again before each
    // call.
    room = sizeof small;
    EXPECT_EQ(atom_gettext(1, atoms, &room, &given, 0), ZEV_ERR_NONE);
    EXPECT_STREQ(small, "a b");

    text = nullptr;
    fault_arm(fault_kind::alloc, 1);
    EXPECT_EQ(atom_gettext(2, atoms, &size, &text, 0), ZEV_ERR_OUT_OF_MEM);
    fault_disarm();
    EXPECT_EQ(text, nullptr);
}

}  // namespace
