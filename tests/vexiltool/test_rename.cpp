// rename: a client or a whole sub-patcher renamed in every slot and in the inactive
// list, the file written again in its own form; refusals leave the file as it was.
#include <cstring>
#include <filesystem>

#include "tool_fixture.h"

namespace {

// The synth patcher with osc called voice and freq called pitch.
const char* const renamed_document = R"({"patcher": {"name": "synth", "boxes": [
    {"class": "vexilstorage", "varname": "presets", "args": ["presets", "@autorestore", 0, "@savemode", 0, "@activewritemode", 1]},
    {"class": "vexil", "varname": "pitch", "value": [440.0]},
    {"class": "vexil", "varname": "mode", "value": ["saw"]},
    {"class": "patcher", "varname": "voice", "patcher": {"boxes": [
        {"class": "vexil", "varname": "gain", "value": [0.5, 2]},
        {"class": "vexil", "varname": "a b", "value": [1]}]}}]}})";

// Run by both tests that need two slots. It gives slot 2 a name with a space, a lock and values
// unlike slot 1, and puts osc::gain on the inactive list, so a rename meets a path in the slots
// and in that list.
const char* const store_script = R"(presets store 1
:set freq 110.0
:set osc::gain 0.25
presets store 2
presets slotname 2 "two words"
presets lock 2 1
presets active osc::gain 0
)";

// The expected files come from the plug-in itself: the same presets are stored in a patcher that
// had the new names from the start, and the renamed file must equal that one byte for byte.
TEST_F(vexiltool, rename_writes_what_the_renamed_patcher_would) {
    write_with_zev(synth_with_activewritemode(1),
                   std::string(store_script) + "presets writexml p.xml\npresets writejson p.json\n");
    std::string script = store_script;
    // Turns the script into its renamed twin, so presets active osc::gain 0 becomes presets active
    // voice::gain 0. Each search starts again at the beginning, which ends only because neither
    // pitch nor voice:: contains the text it replaces; a new pair of names must keep to that.
    for (auto [from, to] : {std::pair{"freq", "pitch"}, std::pair{"osc::", "voice::"}})
        for (std::size_t at = script.find(from); at != std::string::npos; at = script.find(from))
            script.replace(at, std::strlen(from), to);
    write_with_zev(renamed_document, script + "presets writexml want.xml\npresets writejson want.json\n");
    for (const char* form : {"xml", "json"}) {
        std::string file = std::string("p.") + form;
        // With --prefix the name is a sub-patcher's and every path below it changes, osc::gain to
        // voice::gain. The second run then works on the file the first one wrote, so the result
        // also shows that a renamed file can be read and renamed again.
        tool_result r = run({"rename", "@" + file, "osc", "voice", "--prefix"});
        EXPECT_EQ(r.status, 0) << r.err;
        r = run({"rename", "@" + file, "freq", "pitch"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(get(file), get(std::string("want.") + form)) << form;
    }
}

TEST_F(vexiltool, rename_through_a_link_keeps_the_link) {
    write_with_zev(synth_document, "presets store 1\npresets writejson p.json\n");
    std::filesystem::create_symlink(full("p.json"), full("link.json"));
    tool_result r = run({"rename", "@link.json", "freq", "pitch"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Both halves matter: putting a new file in the link's place would fail here, and leaving the
    // target as it was would fail the next check. 440.0 is the document's own value, as the script
    // sets nothing.
    EXPECT_TRUE(std::filesystem::is_symlink(full("link.json")));
    EXPECT_NE(get("p.json").find("\"pitch\":440.0"), std::string::npos) << get("p.json");
}

TEST_F(vexiltool, rename_refuses_and_leaves_the_file_alone) {
    write_with_zev(synth_with_activewritemode(1), std::string(store_script) + "presets writexml p.xml\n");
    std::string original = get("p.xml");
    // The new name may not clash with a path in the file, nor make one name both a client and a
    // sub-patcher: freq to mode::x would need mode to be a sub-patcher while it is a client. The
    // remaining cases are an old name that does not fit the request, a rename to itself and names
    // that are no path.
    struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"freq", "mode"}, "mode already exists in slot 1"},
        {{"osc::gain", "osc::a b"}, "osc::a b already exists in slot 1"},
        {{"osc", "mode", "--prefix"}, "mode is a client that exists"},
        {{"freq", "osc"}, "osc is a sub-patcher that exists"},
        {{"freq", "mode::x"}, "mode is a client that exists"},
        {{"osc", "voice"}, "osc is a sub-patcher: rename it with --prefix"},
        {{"lfo", "voice"}, "no client lfo"},
        {{"freq", "freq"}, "the old and the new name are the same"},
        {{"freq", ""}, "\"\" is not a path name"},
        {{"freq", "a::"}, "\"a::\" is not a path name"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"rename", "@p.xml"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        tool_result r = run(args);
        EXPECT_EQ(r.status, 2) << c.err;
        // The message carries the bare p.xml because run takes the folder out of the output. The
        // whole text is compared, so a change of wording in the tool has to be made here too.
        EXPECT_EQ(r.err, std::string("vexiltool: p.xml: ") + c.err + "\n");
        EXPECT_EQ(get("p.xml"), original) << c.err;
    }
    // No other file may stay behind in the folder after the refusals.
    EXPECT_EQ(listing(), "p.xml");
}

}  // namespace
