// diff: slot by slot and client by client, either form or mixed, with diff(1)'s exit
// statuses.
#include "tool_fixture.h"

namespace {

// The first set, written in both forms in one run so that a.xml and a.json hold the same presets.
// All three slots store freq 220.0, slot 3 is locked and mode is inactive.
const char* const before = R"(:set freq 220.0
presets store 1
presets store 2
presets slotname 2 loud
presets store 3
presets lock 3 1
presets active mode 0
presets writexml a.xml
presets writejson a.json
)";

// The set above later: values changed, slot 2 renamed and locked, 3 gone, 4 new.
const char* const after = R"(:set freq 220.0
presets store 1
:set freq 110.0
presets setstoredvalue osc::gain 1 0.25
presets store 2
presets slotname 2 quiet
presets lock 2 1
presets store 4
presets active osc::gain 0
presets writejson b.json
)";

TEST_F(vexiltool, diff_says_what_changed_and_exits_as_diff_does) {
    std::string doc = synth_with_activewritemode(1);
    // Each call loads the document afresh, so nothing of the first script carries over into the
    // second: mode is active again, and slot 2 has to be stored anew.
    write_with_zev(doc, before);
    write_with_zev(doc, after);
    // In the mixed pair slot 1 shows no freq line, because both scripts store it at 220.0 there,
    // while slot 2 is stored after :set freq 110.0. A slot that one side lacks is listed whole
    // under its sign, values included, and the inactive list comes after the slots.
    struct {
        const char* a;
        const char* b;
        int status;
        const char* out;
    } cases[] = {
        {"@a.xml", "@a.json", 0, ""},
        {"@a.json", "@a.xml", 0, ""},
        {"@a.xml", "@b.json", 1,
         "slot 1\n"
         "  - osc::gain 0.5 2\n"
         "  + osc::gain 0.25\n"
         "slot 2\n"
         "  - name loud\n"
         "  + name quiet\n"
         "  + locked\n"
         "  - freq 220.0\n"
         "  + freq 110.0\n"
         "- slot 3 locked\n"
         "  - freq 220.0\n"
         "  - mode saw\n"
         "  - osc::gain 0.5 2\n"
         "  - \"osc::a b\" 1\n"
         "+ slot 4\n"
         "  + freq 110.0\n"
         "  + mode saw\n"
         "  + osc::gain 0.5 2\n"
         "  + \"osc::a b\" 1\n"
         "- inactive mode\n"
         "+ inactive osc::gain\n"},
    };
    for (const auto& c : cases) {
        tool_result r = run({"diff", c.a, c.b});
        EXPECT_EQ(r.status, c.status) << c.a << " " << c.b << r.err;
        EXPECT_EQ(r.out, c.out) << c.a << " " << c.b;
    }
}

TEST_F(vexiltool, diff_tells_an_empty_value_from_none) {
    const char* head =
        "<?xml version=\"1.0\"?>\n<vexilstorage name = \"p\">\n<slot number = \"1\">\n<vexil name = \"y\" value = \"1\" />\n";
    // y is alike in both files and must not be listed. The added x prints as its bare name, since
    // an empty value has no atoms to show.
    put("empty.xml", std::string(head) + "<vexil name = \"x\" value = \"\" />\n</slot>\n</vexilstorage>\n");
    put("none.xml", std::string(head) + "</slot>\n</vexilstorage>\n");
    tool_result r = run({"diff", "@none.xml", "@empty.xml"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "slot 1\n  + x\n");
}

TEST_F(vexiltool, diff_of_an_unreadable_file_is_an_error) {
    write_with_zev(synth_document, "presets store 1\npresets writejson a.json\n");
    put("bad.json", "{\"vexilstorage\": [");
    // The faulty file comes second in one pair and first in the other, so either operand has to be
    // checked. Status 2 keeps an error apart from 1, which means that the files differ.
    for (auto [a, b] : {std::pair{"@a.json", "@missing.xml"}, std::pair{"@bad.json", "@a.json"}}) {
        tool_result r = run({"diff", a, b});
        EXPECT_EQ(r.status, 2) << a << b;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
}

}  // namespace
