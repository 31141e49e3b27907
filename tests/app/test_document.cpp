// Patcher documents: reading the JSON text, and making patchers and boxes from it.
#include <zev/dict.h>
#include <zev/text.h>

#include "app_fixture.h"

namespace {

// One text comparison then checks every atom's value and type at once, since a float prints with a
// decimal point: 3 and 3.0 differ.
std::string atoms_text(const std::vector<t_atom>& atoms) {
    return atoms_to_text(static_cast<long>(atoms.size()), atoms.data());
}

// The error text is compared whole, so rewording a message in the parser means changing its row
// here.
struct fault_case {
    const char* json;
    const char* error;
};

const fault_case fault_cases[] = {
    {"[]", "document: expected an object"},
    {"{}", "document: missing key \"patcher\""},
    {R"({"patchr": {}})", "document: unknown key \"patchr\""},
    {R"({"patcher": {"colour": 1}})", "patcher: unknown key \"colour\""},
    {R"({"patcher": {"name": "a", "name": "b"}})", "patcher: key \"name\" given twice"},
    {R"({"patcher": {"boxes": {}}})", "patcher.boxes: expected an array"},
    {R"({"patcher": {"boxes": [3]}})", "patcher.boxes[0]: expected an object"},
    {R"({"patcher": {"boxes": [{"varname": "a"}]}})", "patcher.boxes[0]: missing key \"class\""},
    {R"({"patcher": {"boxes": [{"class": 3}]}})", "patcher.boxes[0].class: expected a string"},
    {R"({"patcher": {"boxes": [{"class": ""}]}})", "patcher.boxes[0].class: the class name is empty"},
    {R"({"patcher": {"boxes": [{"class": "numbox", "colour": "red"}]}})",
     "patcher.boxes[0]: unknown key \"colour\""},
    {R"({"patcher": {"boxes": [{"class": "numbox", "args": [1, true]}]}})",
     "patcher.boxes[0].args[1]: expected a number or a string"},
    {R"({"patcher": {"boxes": [{"class": "numbox", "value": [3000000000]}]}})",
     "patcher.boxes[0].value[0]: integer does not fit a long"},
    {R"({"patcher": {"boxes": [{"class": "numbox", "value": [[1]]}]}})",
     "patcher.boxes[0].value[0]: expected a number or a string"},
    {R"({"patcher": {"boxes": [{"class": "swarm~", "voices": 0}]}})",
     "patcher.boxes[0].voices: expected a count of 1 or more"},
    {R"({"patcher": {"boxes": [{"class": "numbox", "saved": []}]}})", "patcher.boxes[0].saved: expected an object"},
    {R"({"patcher": {"boxes": [{"class": "p", "patcher": {"boxes": [{"class": "numbox", "value": 3}]}}]}})",
     "patcher.boxes[0].patcher.boxes[0].value: expected an array"},
    {"{\n  \"patcher\": {,}\n}", "line 2, column 15: Missing a name for object member."},
    {"", "line 1, column 1: The document is empty."},
};

// The tree gets a name before each parse, so a parser that wrote into it before finding the fault
// would be caught by the last check.
TEST(document, faults_name_the_place) {
    for (const auto& c : fault_cases) {
        t_document_patcher doc;
        doc.name = gensym("kept");
        std::string error;
        EXPECT_FALSE(document_parse(c.json, &doc, &error)) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
        EXPECT_EQ(doc.name, gensym("kept")) << "the tree is replaced only on success";
    }
}

TEST(document, a_text_nested_too_deep_is_refused_before_it_is_parsed) {
    // The brackets balance, so depth is the only fault. The text before the run of '[' is 58
    // characters long and opens 5 levels. The run may add 507 more to reach 512; its 508th bracket
    // opens level 513 and stands at column 58 + 508 = 566, the place the error names.
    std::string deep = "{\"patcher\": {\"boxes\": [{\"class\": \"numbox\", \"saved\": {\"a\": " +
                       std::string(100000, '[') + "\"[\"" + std::string(100000, ']') + "}}]}}";
    t_document_patcher doc;
    std::string error;
    EXPECT_FALSE(document_parse(deep, &doc, &error));
    EXPECT_EQ(error, "line 1, column 566: nested deeper than 512 levels");
}

TEST(document, a_saved_entry_that_is_no_dictionary_is_refused) {
    t_document_patcher doc;
    std::string error;
    const char* json = R"({"patcher": {"boxes": [{"class": "numbox", "saved": {"a": [[1]]}}]}})";
    EXPECT_FALSE(document_parse(json, &doc, &error));
    // Only the start of the message is fixed here: the path of the entry. What follows it may
    // change without breaking the test.
    EXPECT_EQ(error.rfind("patcher.boxes[0].saved: ", 0), 0u) << error;
}

// The first box sets the optional keys of a plain box, the second leaves most of them out, so the
// test fixes both what is read and what a missing key reads as.
TEST(document, reads_every_key) {
    const char* json = R"({"patcher": {"name": "top", "title": "demo.zvt", "boxes": [
        {"class": "numbox", "varname": "n", "args": [3, 3.0, 1e2, -0.0, "x", "@greedy", 1],
         "value": [], "saved": {"k": [1, 2.5], "s": "v"}},
        {"class": "swarm~", "voices": 4, "patcher": {"name": "voice", "boxes": [{"class": "vexil"}]}}]}})";
    t_document_patcher doc;
    std::string error;
    ASSERT_TRUE(document_parse(json, &doc, &error)) << error;
    EXPECT_EQ(doc.name, gensym("top"));
    EXPECT_EQ(doc.title, gensym("demo.zvt"));
    ASSERT_EQ(doc.boxes.size(), 2u);
    const t_document_box& n = doc.boxes[0];
    EXPECT_EQ(n.classname, gensym("numbox"));
    EXPECT_EQ(n.varname, gensym("n"));
    // 3.0 stays a float though it is whole, 1e2 becomes the float 100.0 and -0.0 keeps its sign.
    // "@greedy" and its 1 stay in the list in their place; the parser does not split attributes
    // off.
    EXPECT_EQ(atoms_text(n.args), "3 3.0 100.0 -0.0 x @greedy 1");
    EXPECT_EQ(atom_gettype(&n.args[1]), ZEV_FLOAT);
    // has_value tells an empty value that was given from no value at all; the list is empty in
    // both cases.
    EXPECT_TRUE(n.has_value);
    EXPECT_TRUE(n.value.empty());
    // The entry is compared after a round trip through a dictionary, so spacing in the document
    // does not matter. The dictionary made here belongs to the test, which frees it.
    t_dictionary* saved = dictionary_fromjson(n.saved, nullptr);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(dictionary_tojson(saved), R"({"k":[1,2.5],"s":"v"})");
    object_free(saved);
    // 0 means the key was not given. It cannot be mistaken for a written count, as the parser
    // refuses "voices": 0.
    EXPECT_EQ(n.voices, 0);
    EXPECT_EQ(n.patcher, nullptr);
    const t_document_box& s = doc.boxes[1];
    // A missing name reads as the empty symbol, not as null.
    EXPECT_EQ(s.varname, sym_empty());
    EXPECT_FALSE(s.has_value);
    EXPECT_EQ(s.voices, 4);
    ASSERT_NE(s.patcher, nullptr);
    EXPECT_EQ(s.patcher->name, gensym("voice"));
    EXPECT_EQ(s.patcher->title, sym_empty());
    ASSERT_EQ(s.patcher->boxes.size(), 1u);
}

using document_load_test = app_fixture;

TEST_F(document_load_test, builds_boxes_values_and_sub_patchers) {
    load(R"({"patcher": {"name": "top", "boxes": [
        {"class": "numbox", "varname": "n", "value": [1, 2.5, "a b"]},
        {"class": "patcher", "varname": "osc", "args": ["ignored"],
         "patcher": {"name": "oscillator", "title": "osc.zvt", "boxes": [
            {"class": "vexil", "varname": "gain", "value": [0.5]},
            {"class": "patcher", "varname": "deep", "patcher": {"boxes": [{"class": "numbox", "varname": "x"}]}}]}}]}})");
    EXPECT_EQ(jpatcher_get_name(top), gensym("top"));
    EXPECT_EQ(jpatcher_get_boxcount(top), 2);
    long ac = 0;
    t_atom* av = nullptr;
    // With av null the call makes a new block, which the test must free or the fixture's block
    // count at tear-down is off.
    ASSERT_EQ(object_getvalueof(object("n"), &ac, &av), ZEV_ERR_NONE);
    EXPECT_EQ(atoms_to_text(ac, av), "1 2.5 \"a b\"");
    sysmem_freeptr(av);

    long index = 0;
    t_object* inner = object_subpatcher(object("osc"), &index, nullptr);
    ASSERT_NE(inner, nullptr);
    // The document's name wins over the creation argument "ignored", which would name the inner
    // patcher only if the document gave none.
    EXPECT_EQ(jpatcher_get_name(inner), gensym("oscillator"));
    EXPECT_EQ(jpatcher_get_title(inner), gensym("osc.zvt"));
    // The inner patcher is made before its box is finished, so both links upward are checked once
    // loading is over.
    EXPECT_EQ(jpatcher_get_parentpatcher(inner), top);
    EXPECT_EQ(jpatcher_get_box(inner), box("osc"));
    ASSERT_NE(box("osc::gain"), nullptr);
    EXPECT_EQ(jbox_get_patcher(box("osc::gain")), inner);
    // Paths go by the boxes' scripting names, not the patchers' names: it is osc, not oscillator,
    // and deep's inner patcher needs no name to be walked through.
    EXPECT_NE(box("osc::deep::x"), nullptr);
    EXPECT_TRUE(console.empty());
}

TEST_F(document_load_test, a_box_that_cannot_be_made_is_reported_and_skipped) {
    load(R"({"patcher": {"boxes": [{"class": "nosuch"}, {"class": "numbox", "varname": "n"},
                                    {"class": "patcher", "varname": "p", "value": [1]}]}})");
    // Two of three: the unknown class makes no box, while the patcher refuses only its value and
    // stays.
    EXPECT_EQ(jpatcher_get_boxcount(top), 2);
    EXPECT_NE(box("n"), nullptr);
    EXPECT_NE(box("p"), nullptr);
    EXPECT_EQ(console, (std::vector<std::string>{"error: nosuch: no such class", "error: patcher: takes no value"}));
}

TEST_F(document_load_test, the_saved_entry_becomes_the_box_dictionary) {
    load(R"({"patcher": {"boxes": [{"class": "numbox", "varname": "n", "saved": {"slots": [1, 2]}},
                                    {"class": "numbox", "varname": "m"}]}})");
    t_dictionary* d = jbox_get_saveddict(box("n"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dictionary_tojson(d), R"({"slots":[1,2]})");
    // Without a "saved" entry there is no dictionary at all, rather than an empty one.
    EXPECT_EQ(jbox_get_saveddict(box("m")), nullptr);
}

TEST_F(document_load_test, a_box_made_without_a_document_gets_an_empty_patcher) {
    load(R"({"patcher": {"boxes": [{"class": "patcher", "varname": "p",
                                    "patcher": {"boxes": [{"class": "numbox"}]}}]}})");
    // The constructor fills its inner patcher from the current document box. Were p's box still
    // current after the load, q would get a copy of p's numbox and the count below would be 1.
    EXPECT_EQ(document_box_current(), nullptr);
    t_object* made = jpatcher_newbox(top, gensym("patcher"), 0, nullptr, gensym("q"), nullptr);
    ASSERT_NE(made, nullptr);
    long index = 0;
    t_object* inner = object_subpatcher(jbox_get_object(made), &index, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(jpatcher_get_boxcount(inner), 0);
}

}  // namespace
