// What zev prints: console lines, dump outlet messages and :print, by source.
#include <zev/text.h>

#include "app_fixture.h"

namespace {

using output_test = app_fixture;

// Lets the tables below write atoms as script text; an empty text gives no atoms.
std::vector<t_atom> atoms(const char* text) {
    std::vector<t_atom> av;
    text_to_atoms(text, av);
    return av;
}

TEST_F(output_test, console_lines_name_their_source) {
    load(R"({"patcher": {"boxes": [{"class": "numbox", "varname": "n"}, {"class": "numbox"},
        {"class": "numbox", "varname": "a b"},
        {"class": "patcher", "varname": "osc", "patcher": {"boxes": [{"class": "vexil", "varname": "gain"}]}}]}})");
    // The second box of the document, the one without a varname, can only be reached by its
    // position.
    t_object* unnamed = jbox_get_object(jbox_get_nextobject(jpatcher_get_firstobject(top)));
    // Made outside any patcher, so it has no path and its line has to fall back on the class name.
    // No patcher will free it either, hence the object_free at the end.
    t_object* loose = object_new_typed(ZEV_CLASS_BOX, gensym("numbox"), 0, nullptr);
    ASSERT_NE(loose, nullptr);
    // A source is named by its path, by its class if it has no name, and not at all if it is null.
    // An empty text leaves no space behind the colon, and a path with a space in it is quoted.
    struct {
        console_kind kind;
        const t_object* source;
        const char* text;
        const char* line;
    } cases[] = {
        {console_kind::error, nullptr, "bad", "error: bad"},
        {console_kind::post, nullptr, "note", "post: note"},
        {console_kind::error, object("n"), "could not change object name", "error n: could not change object name"},
        {console_kind::post, object("osc::gain"), "hello", "post osc::gain: hello"},
        {console_kind::post, unnamed, "x", "post numbox: x"},
        {console_kind::error, loose, "no box", "error numbox: no box"},
        {console_kind::post, object("n"), "", "post n:"},
        {console_kind::error, nullptr, "", "error:"},
        {console_kind::post, object("a b"), "x", "post \"a b\": x"},
    };
    for (const auto& c : cases) EXPECT_EQ(output_console_line({c.kind, c.source, c.text}), c.line);
    object_free(loose);
}

TEST_F(output_test, outlet_and_print_lines_end_without_a_space) {
    load(R"({"patcher": {"boxes": [{"class": "numbox", "varname": "p"}, {"class": "numbox", "varname": "a b"}]}})");
    // Floats keep their point, so 3.0 is not mistaken for the integer 3, and an empty symbol
    // stands as a pair of quotes. The selector 3 is quoted because it would otherwise read back as
    // a number.
    struct {
        const char* source;
        const char* sel;
        const char* atoms;
        const char* line;
    } cases[] = {
        {"p", "recall", "3 4 0.25", "p: recall 3 4 0.25"},
        {"p", "done", "", "p: done"},
        {"p", "slotname", "1 \"my slot\" \"\" 3.0", "p: slotname 1 \"my slot\" \"\" 3.0"},
        // A selector or a path that would not read back as one word stands quoted.
        {"p", "na me", "1.0", "p: \"na me\" 1.0"},
        {"p", "say \"hi\"", "", "p: \"say \\\"hi\\\"\""},
        {"p", "3", "", "p: \"3\""},
        {"p", "", "1", "p: \"\" 1"},
        {"a b", "done", "", "\"a b\": done"},
    };
    for (const auto& c : cases) {
        t_outlet_message m{object(c.source), true, gensym(c.sel), atoms(c.atoms)};
        EXPECT_EQ(output_outlet_line(m), c.line);
    }
    // A value without atoms ends at the equals sign, with no space after it.
    EXPECT_EQ(output_print_line("osc::freq", 0, nullptr), "osc::freq =");
    std::vector<t_atom> value = atoms("1 -0.0 \"a b\" 1e+20");
    // The text survives the way into atoms and back, with the sign of the negative zero and the
    // exponent kept.
    EXPECT_EQ(output_print_line("v", static_cast<long>(value.size()), value.data()), "v = 1 -0.0 \"a b\" 1e+20");
}

}  // namespace
