// check: a file read into a patcher's storage object, with what it did not take (orphans
// with suggestions), the clients it left without a value and values of another shape.
#include "tool_fixture.h"

namespace {

// freq is changed between the two stores, so the slots hold different values. Slot 2 also gets a
// name and a lock, which must appear in its heading in the report. Both files are written from the
// same state, so a check of either must read alike.
const char* const file_script = R"(presets store 1
:set freq 220.0
presets store 2
presets slotname 2 loud
presets lock 2 1
presets writexml p.xml
presets writejson p.json
)";

// The synth patcher later: freq became frequency, osc became voice, mode holds a long,
// and a new client lfo came in below an autovexil, beside a numbox it exposes.
const char* const later_document = R"({"patcher": {"name": "synth", "boxes": [
    {"class": "vexilstorage", "varname": "presets", "args": ["presets", "@autorestore", 0]},
    {"class": "vexil", "varname": "frequency", "value": [440.0]},
    {"class": "vexil", "varname": "mode", "value": [1]},
    {"class": "patcher", "varname": "voice", "patcher": {"boxes": [
        {"class": "vexil", "varname": "gain", "value": [0.5, 2]},
        {"class": "vexil", "varname": "a b", "value": [1]}]}},
    {"class": "patcher", "varname": "mod", "patcher": {"boxes": [
        {"class": "autovexil", "varname": "auto"},
        {"class": "numbox", "varname": "lfo", "value": [0.1]}]}}]}})";

// A suggestion loads nothing, so a client can stand as the target of an orphan and as missing too,
// as frequency does. mod::lfo is missing with no orphan pointing to it. Names with a space are
// quoted. mode is found under its own name, but the file holds a symbol where the client now holds
// a long, so it is a mismatch and not an orphan.
const char* const later_report = R"(slot 1
  orphan freq -> frequency
  orphan osc::gain -> voice::gain
  orphan "osc::a b" -> "voice::a b"
  missing frequency
  mismatch mode: stored symbol, current long
  missing voice::gain
  missing "voice::a b"
  missing mod::lfo
)";

TEST_F(vexiltool, check_reports_what_the_patcher_did_not_take) {
    write_with_zev(synth_document, file_script);
    put("same.json", synth_document);
    put("later.json", later_document);
    // Both slots store the same clients, so the report is the same block twice, and only the
    // second heading has to be changed.
    std::string later = std::string(later_report) + later_report;
    // The search starts at 1 to pass over the heading at position 0. It finds the second "slot 1",
    // whose 6 characters become "slot 2 loud locked".
    later.replace(later.find("slot 1", 1), 6, "slot 2 loud locked");
    struct {
        const char* patcher;
        const char* file;
        int status;
        std::string out;
    } cases[] = {
        {"@same.json", "@p.xml", 0, ""},
        {"@same.json", "@p.json", 0, ""},
        {"@later.json", "@p.xml", 1, later},
        {"@later.json", "@p.json", 1, later},
    };
    for (const auto& c : cases) {
        tool_result r = run({"check", c.patcher, c.file});
        EXPECT_EQ(r.status, c.status) << c.patcher << c.file << r.err;
        EXPECT_EQ(r.out, c.out) << c.patcher << c.file;
        EXPECT_EQ(r.err, "");
    }
    // Nothing was written: the patcher's storage object saves nothing when closed.
    EXPECT_EQ(listing(), "later.json p.json p.xml same.json");
}

// inner sits inside osc and sees only the clients there, without the osc:: prefix. presets sits at
// the top, so the two storage objects know the same gain under different paths.
const char* const two_storage = R"({"patcher": {"boxes": [
    {"class": "vexilstorage", "varname": "presets", "args": ["presets", "@autorestore", 0]},
    {"class": "vexil", "varname": "freq", "value": [440.0]},
    {"class": "patcher", "varname": "osc", "patcher": {"boxes": [
        {"class": "vexilstorage", "varname": "inner", "args": ["inner", "@autorestore", 0]},
        {"class": "vexil", "varname": "gain", "value": [0.5, 2]},
        {"class": "vexil", "varname": "a b", "value": [1]}]}}]}})";

TEST_F(vexiltool, check_chooses_among_storage_objects) {
    write_with_zev(synth_document, "presets store 1\npresets writejson p.json\n");
    put("two.json", two_storage);
    // Has no storage object and a class the host does not know. The unknown class is reported and
    // reading goes on, so both messages are expected, while the unknown key in the next file ends
    // the work at once.
    put("none.json", R"({"patcher": {"boxes": [{"class": "vexil", "varname": "freq"}, {"class": "gizmo"}]}})");
    put("broken.json", R"({"patcher": {"boxes": [{"class": "vexil", "colour": 1}]}})");
    struct {
        std::vector<std::string> args;
        int status;
        const char* out;
        // Only the first case gets as far as a report, with status 1. The others cannot start and
        // end with 2, an empty standard output and the reason on the error output. In the first,
        // freq and mode get no suggestion because osc holds nothing like them, while osc::gain is
        // matched to gain by its last name.
        const char* err;
    } cases[] = {
        {{"@two.json", "@p.json", "--storage", "osc::inner"}, 1,
         "slot 1\n  orphan freq\n  orphan mode\n  orphan osc::gain -> gain\n  orphan \"osc::a b\" -> \"a b\"\n"
         "  missing gain\n  missing \"a b\"\n",
         ""},
        {{"@two.json", "@p.json"}, 2, "",
         "vexiltool: two.json: several storage objects (presets, osc::inner): choose one with --storage\n"},
        {{"@two.json", "@p.json", "--storage", "x"}, 2, "",
         "vexiltool: two.json: no storage object x (there are presets, osc::inner)\n"},
        {{"@none.json", "@p.json"}, 2, "",
         "vexiltool: none.json: gizmo: no such class\nvexiltool: none.json: no storage object\n"},
        {{"@broken.json", "@p.json"}, 2, "", "vexiltool: broken.json: patcher.boxes[0]: unknown key \"colour\"\n"},
        {{"@two.json", "@missing.json"}, 2, "", "vexiltool: missing.json: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        // The command word comes first, then the arguments of the case, so the table need not
        // repeat it.
        std::vector<std::string> args = {"check"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        tool_result r = run(args);
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_EQ(r.out, c.out) << c.err;
        // Compared in full, so the wording, the list of storage objects and its order are all
        // fixed by this test.
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
