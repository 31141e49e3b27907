// show: the same preset set in either form shows alike; filters; the JSON form; faults
// of a file are errors that say where, with nothing on standard output.
#include "tool_fixture.h"

namespace {

// Slot 1 has a single atom, a list and a client name with a space; slot 3 has a lock, a name with
// characters XML must escape, an empty value, a quoted symbol and a negative zero. The client
// osc::a b is missing from slot 3, which the filter test relies on.
const char* const xml_set = R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>

<vexilstorage name = "presets">
	<slot number = "1">
		<vexil name = "freq" value = "440.0" />
		<patcher name = "osc">
			<vexil name = "gain" value = "0.5 2" />
			<vexil name = "a b" value = "1" />
		</patcher>
	</slot>
	<slot number = "3" lock = "1" name = "a &amp; &quot;b&quot; &lt;c&gt;">
		<vexil name = "freq" value = "" />
		<patcher name = "osc">
			<vexil name = "gain" value = "&quot;x y&quot; 3 -0.0" />
		</patcher>
	</slot>
	<clientstate>
		<path name = "osc::gain" active = "0" />
	</clientstate>
</vexilstorage>

)";

// The same set as xml_set: sub-patchers become flat paths such as osc::gain, a single atom stands
// alone, several make an array, and an empty value is null.
const char* const json_set =
    R"({"vexilstorage":{"name":"presets","slots":{"1":{"id":1,"data":{"freq":440.0,"osc::gain":[0.5,2],)"
    R"("osc::a b":1}},"3":{"id":3,"lock":1,"name":"a & \"b\" <c>","data":{"freq":null,)"
    R"("osc::gain":["x y",3,-0.0]}}},"clientstate":{"active":{"osc::gain":0}}}})";

// Names and symbols with spaces are quoted, 440.0 and -0.0 keep their written form, and an empty
// value leaves the client name alone on its line.
const char* const shown = R"(slot 1
  freq 440.0
  osc::gain 0.5 2
  "osc::a b" 1
slot 3 "a & \"b\" <c>" locked
  freq
  osc::gain "x y" 3 -0.0
inactive osc::gain
)";

TEST_F(vexiltool, show_gives_both_forms_alike) {
    put("p.xml", xml_set);
    put("p.json", json_set);
    for (const char* file : {"@p.xml", "@p.json"}) {
        tool_result r = run({"show", file});
        EXPECT_EQ(r.status, 0) << file << r.err;
        EXPECT_EQ(r.out, shown) << file;
        EXPECT_EQ(r.err, "") << file;
    }
}

// A client filter takes a whole sub-patcher as well as one client: osc gives osc::gain, osc::a b
// and the inactive line. A slot's heading stays even when none of its clients match, as slot 3
// shows for osc::a b. With --slot 3 the inactive line is left out.
TEST_F(vexiltool, show_filters_slots_and_clients) {
    put("p.xml", xml_set);
    struct {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"--slot", "3"}, "slot 3 \"a & \\\"b\\\" <c>\" locked\n  freq\n  osc::gain \"x y\" 3 -0.0\n"},
        {{"--client", "osc"}, "slot 1\n  osc::gain 0.5 2\n  \"osc::a b\" 1\nslot 3 \"a & \\\"b\\\" <c>\" locked\n"
                              "  osc::gain \"x y\" 3 -0.0\ninactive osc::gain\n"},
        {{"--client", "freq", "--slot", "1"}, "slot 1\n  freq 440.0\n"},
        {{"--client", "osc::a b"}, "slot 1\n  \"osc::a b\" 1\nslot 3 \"a & \\\"b\\\" <c>\" locked\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"show", "@p.xml"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        tool_result r = run(args);
        EXPECT_EQ(r.status, 0) << c.args[1];
        EXPECT_EQ(r.out, c.out) << c.args[1];
    }
}

// Values are arrays whatever their length: [440.0] for one atom, [] for the empty freq of slot 3.
// The name key is left out for the unnamed slot 1, while locked is given for both.
TEST_F(vexiltool, show_json_types_every_atom) {
    put("p.xml", xml_set);
    tool_result r = run({"show", "@p.xml", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              R"({"name":"presets","slots":[{"number":1,"locked":false,"values":{"freq":[440.0],"osc::gain":[0.5,2],)"
              R"("osc::a b":[1]}},{"number":3,"name":"a & \"b\" <c>","locked":true,"values":{"freq":[],)"
              R"("osc::gain":["x y",3,-0.0]}}],"inactive":["osc::gain"]})"
              "\n");
}

// A file's names and values may hold any bytes: controls that would set a terminal's
// title or clear its screen, C1 controls, bytes that are not UTF-8. Neither form lets one
// through, and --json stays valid JSON.
TEST_F(vexiltool, show_lets_no_control_reach_the_terminal) {
    // Some controls arrive as JSON escapes that the parser decodes, while \xff and \x9b are raw
    // bytes in the file. The value of q is the four plain characters \x1b, not a control; its
    // backslash is doubled in the output so that it cannot be read as an escaped one.
    put("c.json", "{\"vexilstorage\":{\"name\":\"p\\u001b]0;owned\\u0007\",\"slots\":{\"1\":{\"id\":1,"
                  "\"name\":\"\\u001b[2J\",\"data\":{\"a\\u009bb\":\"x\\u007fy\",\"tab\\there\":1,"
                  "\"caf\\u00e9\":\"\xff\x9bz\",\"q\":\"\\\\x1b\"}}},"
                  "\"clientstate\":{\"active\":{\"off\\u001b\":0}}}}");
    struct {
        const char* option;
        const char* out;
    } cases[] = {
        {nullptr,
         "slot 1 \"\\x1b[2J\"\n  \"a\\xc2\\x9bb\" \"x\\x7fy\"\n  \"tab\\x09here\" 1\n  caf\xc3\xa9 \"\\xff\\x9bz\"\n"
         "  q \"\\\\x1b\"\ninactive \"off\\x1b\"\n"},
        {"--json",
         "{\"name\":\"p\\u001B]0;owned\\u0007\",\"slots\":[{\"number\":1,\"name\":\"\\u001B[2J\",\"locked\":false,"
         "\"values\":{\"a\\u009Bb\":[\"x\\u007Fy\"],\"tab\\there\":[1],\"caf\\u00E9\":[\"\\uFFFD\\uFFFDz\"],"
         "\"q\":[\"\\\\x1b\"]}}],\"inactive\":[\"off\\u001B\"]}\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"show", "@c.json"};
        if (c.option) args.emplace_back(c.option);
        tool_result r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        for (char ch : r.out) {
            // A plain char may be signed; a byte such as 0xc3 would then be negative and fail the
            // comparison with 0x20.
            auto b = static_cast<unsigned char>(ch);
            EXPECT_TRUE(b == '\n' || b >= 0x20) << "control byte " << int(b);
            // JSON output is held to ASCII; the text form is not, as it passes the two bytes of é.
            if (c.option) {
                EXPECT_NE(b, 0x7f) << "DEL in JSON";
                EXPECT_LT(b, 0x80) << "JSON byte " << int(b);
            }
        }
    }
}

TEST_F(vexiltool, show_keeps_long_names_and_values_whole) {
    std::string name(3000, 'n');
    std::string value;
    // The numbers 0 to 1999 and the spaces between them make 8889 bytes; the trailing space goes,
    // as the expected line ends with the last number.
    for (int i = 0; i < 2000; ++i) value += std::to_string(i) + " ";
    value.pop_back();
    put("long.xml", "<?xml version=\"1.0\"?>\n<vexilstorage name = \"p\">\n<slot number = \"2\" name = \"" + name +
                        "\">\n<vexil name = \"" + name + "\" value = \"" + value + "\" />\n</slot>\n</vexilstorage>\n");
    tool_result r = run({"show", "@long.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "slot 2 " + name + "\n  " + name + " " + value + "\n");
}

// A client inside n sub-patchers.
std::string nested(int n) {
    std::string text = "<?xml version=\"1.0\"?>\n<vexilstorage name = \"p\">\n<slot number = \"1\">\n";
    // The levels share one name: nested(2) holds the client p::p::v.
    for (int i = 0; i < n; ++i) text += "<patcher name = \"p\">";
    text += "<vexil name = \"v\" value = \"1\" />";
    for (int i = 0; i < n; ++i) text += "</patcher>";
    return text + "\n</slot>\n</vexilstorage>\n";
}

TEST_F(vexiltool, show_reports_faults_and_prints_nothing) {
    std::string truncated = std::string(xml_set).substr(0, 200);
    struct {
        const char* name;
        std::string text;
        std::vector<std::string> more;
        const char* err;
    } cases[] = {
        {"cut.xml", truncated, {},
         "vexiltool: cut.xml: line 7, column 4 (byte offset 180): unclosed token\n"},
        {"bad.xml", "<?xml version=\"1.0\"?>\n<vexilstorage>\n  <slot number = \"1\">\n</vexilstorage>\n", {},
         "vexiltool: bad.xml: line 4, column 3 (byte offset 61): mismatched tag\n"},
        {"bad.json", "{\"vexilstorage\": {\"slots\": {\n  \"1\": {\"id\": 1,}}}}", {},
         "vexiltool: bad.json: line 2, column 17 (byte offset 45): Missing a name for object member.\n"},
        {"other.json", "{\"patcher\": {}}", {},
         "vexiltool: other.json: incompatible file type: neither a JSON nor an XML preset file\n"},
        {"text.txt", "hello", {},
         "vexiltool: text.txt: incompatible file type: neither a JSON nor an XML preset file\n"},
        {"deep.xml", nested(101), {}, "vexiltool: deep.xml: clients nested deeper than 100 sub-patchers\n"},
        {"p.xml", xml_set, {"--slot", "2"}, "vexiltool: p.xml: no slot 2\n"},
        {"p.xml", xml_set, {"--client", "lfo"}, "vexiltool: p.xml: no client lfo\n"},
    };
    for (const auto& c : cases) {
        put(c.name, c.text);
        std::vector<std::string> args = {"show", std::string("@") + c.name};
        args.insert(args.end(), c.more.begin(), c.more.end());
        tool_result r = run(args);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
    tool_result missing = run({"show", "@none.xml"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "vexiltool: none.xml: No such file or directory\n");
}

TEST_F(vexiltool, show_reaches_a_client_a_hundred_sub_patchers_down) {
    put("deep.xml", nested(100));
    tool_result r = run({"show", "@deep.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string path;
    for (int i = 0; i < 100; ++i) path += "p::";
    EXPECT_EQ(r.out, "slot 1\n  " + path + "v 1\n");
}

// Past the first piece of a file the outline goes on beside the read: a client that only
// a late slot names is found all the same, and so is a fault that late.
TEST_F(vexiltool, show_of_a_file_whose_late_slots_name_more) {
    std::string text = "<?xml version=\"1.0\"?>\n<vexilstorage name = \"p\">\n";
    for (int n = 1; n <= 30000; ++n)
        text += "<slot number = \"" + std::to_string(n) + "\"><vexil name = \"x\" value = \"1\" /></slot>\n";
    // The client sub::y appears in slot 30001 alone, so an outline of the early slots would not
    // list it.
    put("late.xml", text + "<slot number = \"30001\"><vexil name = \"x\" value = \"1\" />"
                           "<patcher name = \"sub\"><vexil name = \"y\" value = \"2\" /></patcher></slot>\n"
                           "</vexilstorage>\n");
    tool_result r = run({"show", "@late.xml", "--slot", "30001"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "slot 30001\n  x 1\n  sub::y 2\n");
    put("cut.xml", text + "<slot number = \"30001\"><vexil name = \"x\" value = \"1\" /></slat>\n");
    r = run({"show", "@cut.xml"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vexiltool: cut.xml: line 30003, column 58 (byte offset 1878999): mismatched tag\n");
}

TEST_F(vexiltool, show_of_a_slot_in_the_billions) {
    // The number is one below the largest signed 32-bit integer; the output has that slot alone,
    // with nothing for the numbers below it.
    put("far.xml", "<?xml version=\"1.0\"?>\n<vexilstorage name = \"p\">\n<slot number = \"2147483646\">\n"
                   "<vexil name = \"x\" value = \"1\" />\n</slot>\n</vexilstorage>\n");
    tool_result r = run({"show", "@far.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "slot 2147483646\n  x 1\n");
}

TEST_F(vexiltool, show_passes_on_what_the_reader_refused) {
    // Slot 0 is refused with a message and the rest is still shown, so the status stays 0. The z
    // inside y is left out too, without a message.
    put("p.xml", "<?xml version=\"1.0\"?>\n<vexilstorage name = \"p\">\n<slot number = \"0\">\n"
                 "<vexil name = \"x\" value = \"1\" />\n</slot>\n<slot number = \"2\">\n"
                 "<vexil name = \"y\" value = \"2\"><vexil name = \"z\" value = \"3\" /></vexil>\n"
                 "</slot>\n</vexilstorage>\n");
    tool_result r = run({"show", "@p.xml"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "slot 2\n  y 2\n");
    EXPECT_EQ(r.err, "vexiltool: p.xml: bad preset slot number\n");
}

TEST_F(vexiltool, command_line_faults_show_the_usage) {
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {}, {"frobnicate"}, {"show"}, {"show", "a", "b"}, {"show", "a", "--to", "xml"}, {"show", "a", "--slot", "x"},
             {"convert", "a", "b", "--to", "yaml"}, {"check", "a"}}) {
        tool_result r = run(args);
        EXPECT_EQ(r.status, 2);
        // Bad files end with status 2 as well; the usage text is what marks a command-line fault.
        EXPECT_NE(r.err.find("usage: vexiltool"), std::string::npos);
    }
}

}  // namespace
