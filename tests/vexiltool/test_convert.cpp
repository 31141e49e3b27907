// convert: files the plug-in wrote, with every atom kind, names and locks, priorities
// and inactive items, go to the other form and back byte for byte.
#include <sys/stat.h>

#include <filesystem>

#include "tool_fixture.h"

namespace {

// The script holds values that are easy to lose in a conversion: the ends of the 32-bit integer
// range, -0.0, numbers beyond the range of a 32-bit float, symbols that look like numbers, and a
// client set to no value. The raw string is broken off around \xc3\xa9, the two UTF-8 bytes of é,
// because escapes are not processed inside a raw string.
const char* const every_kind = R"(:set freq 1 -2147483648 2147483647
:set mode "" "a b" "\"q\"" "<&>" "3" "-1.5" "x;y" "back\\slash" "caf)" "\xc3\xa9" R"(" "tab	here" "'" "NaN" nan
:set osc::gain -0.0 1e20 1e-45 0.1 1e+39 -1e+39 3.0 NaN
:set "osc::a b"
presets store 1
presets slotname 1 "one & <two> \"three\""
:set freq 3.5
presets store 7
presets lock 7 1
presets priority osc -1
presets store 12
)";

TEST_F(vexiltool, convert_goes_there_and_back_byte_for_byte) {
    struct {
        int mode;
        const char* script;
    } cases[] = {
        {0, ""},
        {1, "presets active osc::gain 0\n"},
        {1, "presets active osc 0\npresets active mode 0\n"},
        {3, "presets active freq 0\n"},
    };
    for (const auto& c : cases) {
        std::string script = std::string(every_kind) + c.script + "presets writexml p.xml\npresets writejson p.json\n";
        write_with_zev(synth_with_activewritemode(c.mode), script);
        std::string xml = get("p.xml"), json = get("p.json");
        // Without this, failed writes would leave "<missing>" to be compared with itself.
        ASSERT_NE(xml, "<missing>");
        // The two files written from one state are each other's expected output. The order
        // matters: q.json and q.xml come from the first two steps and are read by the next two,
        // which bring each form back to its start. The last step must leave XML unchanged. Below,
        // s.out + 1 skips the @, which is not part of the file's name.
        struct {
            const char* in;
            const char* out;
            const std::string& expect;
        } steps[] = {{"@p.xml", "@q.json", json}, {"@p.json", "@q.xml", xml}, {"@q.json", "@r.xml", xml},
                     {"@q.xml", "@r.json", json}, {"@p.xml", "@s.xml", xml}};
        for (const auto& s : steps) {
            tool_result r = run({"convert", s.in, s.out});
            EXPECT_EQ(r.status, 0) << s.in << " " << r.err;
            EXPECT_EQ(get(s.out + 1), s.expect) << c.script << s.in << " -> " << s.out;
        }
    }
}

// Neither - nor out.txt has an ending that names a form, so --to decides; the same out.txt without
// it is refused in the next test.
TEST_F(vexiltool, convert_takes_the_form_from_to_and_writes_standard_output) {
    write_with_zev(synth_document, "presets store 1\npresets writejson p.json\npresets writexml p.xml\n");
    tool_result r = run({"convert", "@p.json", "-", "--to", "xml"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, get("p.xml"));
    r = run({"convert", "@p.xml", "@out.txt", "--to", "json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(get("out.txt"), get("p.json"));
}

TEST_F(vexiltool, convert_refuses_without_a_form_or_clients) {
    write_with_zev(synth_document, "presets store 1\npresets writejson p.json\n");
    // A slot without a client is well formed but gives no path to write.
    put("empty.xml", "<?xml version=\"1.0\"?>\n<vexilstorage name = \"p\">\n<slot number = \"1\" />\n</vexilstorage>\n");
    struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"@p.json", "@out.txt"}, "vexiltool: out.txt: no form to write: name it .xml or .json, or give --to xml|json\n"},
        {{"@empty.xml", "@out.json"}, "vexiltool: empty.xml: the file names no client, so there is nothing to write\n"},
        {{"@p.json", "@no/such/folder/out.xml"}, "vexiltool: no/such/folder/out.xml: no such folder, or not a file name\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        tool_result r = run(args);
        EXPECT_EQ(r.status, 2) << c.args[1];
        EXPECT_EQ(r.err, c.err);
    }
    // Only the two inputs remain: the refusals leave neither an output nor a temporary file
    // behind.
    EXPECT_EQ(listing(), "empty.xml p.json");
}

// Only regular files are read or replaced: a FIFO is not waited on, and neither it nor a
// device is renamed over; each refusal says what the name is.
TEST_F(vexiltool, only_regular_files_are_read_or_written) {
    // A valid input, so that convert's refusals come from the output name.
    put("p.json", R"({"vexilstorage":{"name":"p","slots":{"1":{"id":1,"data":{"x":1}}}}})");
    // Opening a FIFO for reading normally blocks until a writer comes, and there is none here, so
    // a tool that waited would hang the test.
    ASSERT_EQ(::mkfifo(full("f").c_str(), 0600), 0);
    std::filesystem::create_directory(full("dir"));
    struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"show", "@f"}, "vexiltool: f: a FIFO, not a regular file\n"},
        {{"show", "/dev/null"}, "vexiltool: /dev/null: a device, not a regular file\n"},
        {{"diff", "@p.json", "@f"}, "vexiltool: f: a FIFO, not a regular file\n"},
        {{"convert", "@p.json", "@f", "--to", "xml"},
         "vexiltool: f: could not write it (not a regular file); it is as it was\n"},
        {{"convert", "@p.json", "/dev/full", "--to", "xml"},
         "vexiltool: /dev/full: could not write it (not a regular file); it is as it was\n"},
        {{"convert", "@p.json", "@dir", "--to", "xml"},
         "vexiltool: dir: could not write it (Is a directory); it is as it was\n"},
    };
    for (const auto& c : cases) {
        tool_result r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args[1];
        EXPECT_EQ(r.out, "") << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
    }
    // A rename onto either name would have left a regular file there.
    EXPECT_TRUE(std::filesystem::is_fifo(full("f")));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

}  // namespace
