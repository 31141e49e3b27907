// The XML preset file: the writer's exact text and the reader's edge cases.
#include <cmath>
#include <functional>

#include "persist/xml.h"
#include "presets/records.h"
#include "presets/slotstore.h"
#include "registry/tree.h"

#include "persist_fixture.h"

namespace {

class xml : public persist_fixture {
protected:
    // Reads text as the file f.xml; answers the console lines.
    lines read_text(const std::string& text) {
        put("f.xml", text);
        // Drops earlier console lines, so that the answer holds just those of this read.
        take_console();
        // Only the number of answer lines is checked, not the result in them, because some callers
        // read files that must fail.
        EXPECT_EQ(ask("read f.xml").size(), 1u);
        return take_console();
    }
};

// Serves both as the start of the writer's expected text and as input for the reader. It leaves
// the root element open, so whoever uses it must add the closing tag.
const char* head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n<vexilstorage name = \"presets\">\n";

TEST_F(xml, writer_text_is_exact) {
    // A lower priority comes earlier: with -1, b is written before a in each slot below.
    ask("priority b -1");
    ask("activewritemode 1");
    store(3, "1 2.5 three", "\"x y\"", "0.1");
    ask("slotname 3 a&b");
    ask("lock 3 1");
    // Slot 4 has no name and no lock, so its tag carries the number alone. The empty value must
    // still be written as value = "", and -0.0 must keep its sign.
    store(4, "", "7", "-0.0 1e+20");
    // Switched off after both stores, so sub::c still has a value in each slot and shows up in the
    // client state as well.
    ask("active sub::c 0");
    EXPECT_EQ(ask("writexml out"), lines{"write out.xml 1"});
    EXPECT_EQ(get("out.xml"), std::string(head) +
                                  "\t<slot number = \"3\" lock = \"1\" name = \"a&amp;b\">\n"
                                  "\t\t<vexil name = \"b\" value = \"&quot;x y&quot;\" />\n"
                                  "\t\t<vexil name = \"a\" value = \"1 2.5 three\" />\n"
                                  "\t\t<patcher name = \"sub\">\n"
                                  "\t\t\t<vexil name = \"c\" value = \"0.1\" />\n"
                                  "\t\t</patcher>\n"
                                  "\t</slot>\n"
                                  "\t<slot number = \"4\">\n"
                                  "\t\t<vexil name = \"b\" value = \"7\" />\n"
                                  "\t\t<vexil name = \"a\" value = \"\" />\n"
                                  "\t\t<patcher name = \"sub\">\n"
                                  "\t\t\t<vexil name = \"c\" value = \"-0.0 1e+20\" />\n"
                                  "\t\t</patcher>\n"
                                  "\t</slot>\n"
                                  "\t<clientstate>\n"
                                  "\t\t<path name = \"sub::c\" active = \"0\" />\n"
                                  "\t</clientstate>\n"
                                  "</vexilstorage>\n\n");
}

TEST_F(xml, clientstate_follows_activewritemode) {
    store(1, "1", "2", "3");
    for (int mode : {0, 1, 2, 3}) {
        ask("activewritemode " + std::to_string(mode));
        ask("writexml m");
        // Every client is active, so a written client state has no path lines and its two tags
        // follow each other directly. Modes 1 and 3 write it, 0 and 2 leave it out.
        bool written = get("m.xml").find("\t<clientstate>\n\t</clientstate>\n") != std::string::npos;
        EXPECT_EQ(written, mode == 1 || mode == 3) << "mode " << mode;
    }
}

TEST_F(xml, long_names_and_values_are_written_whole) {
    // Lengths chosen well above what a small fixed buffer would hold, for a client name, a value
    // and, further down, a slot name. A cut anywhere breaks the exact searches or the comparison
    // after reading back.
    std::string name(20000, 'n');
    std::string value(30000, 'v');
    // This client is never given a value, so it is expected in the file with an empty one.
    make("vexil", "", name.c_str());
    idle();
    set(a, value.c_str());
    ask("store 1");
    ask("slotname 1 " + std::string(5000, 's'));
    ASSERT_EQ(ask("writexml long"), lines{"write long.xml 1"});
    std::string text = get("long.xml");
    EXPECT_NE(text.find("<vexil name = \"" + name + "\" value = \"\" />"), std::string::npos);
    EXPECT_NE(text.find("<vexil name = \"a\" value = \"" + value + "\" />"), std::string::npos);
    std::string before = store_text(x());
    ask("lockall 0");
    ask("clear");
    EXPECT_EQ(ask("read long.xml"), lines{"read long.xml 1"});
    EXPECT_EQ(store_text(x()), before);
}

// Tab, line feed and carriage return are escaped too: a reader turns them into spaces
// in an attribute value, so a name holding one would not read back as itself.
TEST_F(xml, markup_and_the_characters_a_reader_would_turn_into_spaces_are_escaped) {
    store(1, "1", "2", "3");
    t_symbol* name = gensym("<a&\"b>\tc\nd\re 'f'");
    // The name is handed over as a symbol, so its line ends and quotes do not pass through the
    // parsing of a message.
    slot_setname(x(), 1, name);
    ASSERT_EQ(ask("writexml esc"), lines{"write esc.xml 1"});
    // The apostrophe stays as it is, because the writer puts attribute values in double quotes,
    // where it needs no escape.
    EXPECT_NE(get("esc.xml").find("name = \"&lt;a&amp;&quot;b&gt;&#9;c&#10;d&#13;e 'f'\">"), std::string::npos);
    ask("clear");
    EXPECT_EQ(ask("read esc.xml"), lines{"read esc.xml 1"});
    // This compares symbol pointers: gensym gives the same symbol for the same spelling, so one
    // changed character would give another pointer.
    EXPECT_EQ(slotname_get(x(), 1), name);
}

TEST_F(xml, without_clients_nothing_is_written) {
    t_object* lone = subpatcher("lone");
    t_object* other = make("vexilstorage", "other @autorestore 0 @savemode 0", "", lone);
    idle();
    auto* y = static_cast<t_vexilstorage*>(jbox_get_object(other));
    // With no client in its patcher the writer answers 0 and leaves no text buffer behind. The
    // command below must then report 0 and keep the file that is already there.
    EXPECT_EQ(xml_write(y), 0);
    EXPECT_EQ(y->textbuf, nullptr);
    put("keep.xml", "old");
    EXPECT_EQ(ask(other, "writexml keep"), lines{"write keep.xml 0"});
    EXPECT_EQ(get("keep.xml"), "old");
}

struct read_case {
    const char* what;
    const char* body;      // between the root tags
    const char* store;     // store_text afterwards
    const char* console;   // the console lines, joined by "|"
};

class xml_reading : public xml, public ::testing::WithParamInterface<read_case> {};

TEST_P(xml_reading, gives_the_slot_store) {
    const read_case& k = GetParam();
    // Mode 2 applies a client state found in the file, which the last case relies on.
    ask("activewritemode 2");
    lines out = read_text(std::string(head) + k.body + "</vexilstorage>\n");
    std::string joined;
    for (const std::string& l : out) joined += (joined.empty() ? "" : "|") + l;
    EXPECT_EQ(joined, k.console);
    EXPECT_EQ(store_text(x()), k.store);
}

// A dash marks a client with no record in that slot.
const char* slot1_abc = "slot 1 []\n  a = 1\n  b = -\n  sub::c = -\n";

// 4294967297 is 2^32 + 1, so a number cut to 32 bits would show up as slot 1 instead of the error.
// Attributes count in file order: a slot name before the number is dropped, and so is a value
// before the client's name. Clients are matched by their whole path: in slot 2 of the two-slot
// case, c outside the patcher and a inside it match nothing, while c inside gives 5. Any lock
// other than 0, such as 5, would be expected to lock.
INSTANTIATE_TEST_SUITE_P(cases, xml_reading, ::testing::Values(
    read_case{"a plain value", "<slot number=\"1\"><vexil name=\"a\" value=\"1\"/></slot>", slot1_abc, ""},
    read_case{"number 0 is refused", "<slot number=\"0\"><vexil name=\"a\" value=\"1\"/></slot>", "",
              "error: bad preset slot number"},
    read_case{"no number", "<slot><vexil name=\"a\" value=\"1\"/></slot>", "", ""},
    read_case{"a number beyond a long", "<slot number=\"4294967297\"><vexil name=\"a\" value=\"1\"/></slot>", "",
              "error: bad preset slot number"},
    read_case{"the largest long is a slot",
              "<slot number=\"2147483647\"><vexil name=\"a\" value=\"1\"/></slot>",
              "slot 2147483647 []\n  a = 1\n  b = -\n  sub::c = -\n", ""},
    read_case{"name before number gives no name", "<slot name=\"x\" number=\"1\"><vexil name=\"a\" value=\"1\"/></slot>",
              slot1_abc, ""},
    read_case{"name, lock and an empty slot", "<slot number=\"2\" name=\"two\" lock=\"5\"></slot>",
              "slot 2 locked [two]\n  a = -\n  b = -\n  sub::c = -\n", ""},
    read_case{"value before name stores nothing", "<slot number=\"1\"><vexil value=\"1\" name=\"a\"/></slot>",
              "slot 1 []\n  a = -\n  b = -\n  sub::c = -\n", ""},
    read_case{"a vexil outside any slot", "<vexil name=\"a\" value=\"1\"/>", "", ""},
    read_case{"unknown elements are transparent",
              "<slot number=\"1\"><group><vexil name=\"a\" value=\"1\"/></group></slot>", slot1_abc, ""},
    read_case{"names that match no client are dropped",
              "<slot number=\"1\"><vexil name=\"zz\" value=\"1\"/><vexil name=\"a\" value=\"1\"/></slot>", slot1_abc,
              ""},
    read_case{"a client inside its patcher",
              "<slot number=\"1\"><patcher name=\"sub\"><vexil name=\"c\" value=\"&#65; &quot;b c&quot;\"/></patcher>"
              "<vexil name=\"c\" value=\"9\"/></slot>",
              "slot 1 []\n  a = -\n  b = -\n  sub::c = A \"b c\"\n", ""},
    read_case{"the second record of a slot does not count",
              "<slot number=\"1\"><vexil name=\"a\" value=\"1\"/><vexil name=\"a\" value=\"2\"/></slot>", slot1_abc, ""},
    read_case{"slots may name their clients in other orders and places",
              "<slot number=\"1\"><patcher name=\"sub\"><vexil name=\"c\" value=\"2\"/></patcher>"
              "<vexil name=\"a\" value=\"1\"/></slot><slot number=\"2\"><vexil name=\"c\" value=\"3\"/><vexil name=\"b\" value=\"4\"/>"
              "<patcher name=\"sub\"><vexil name=\"c\" value=\"5\"/><vexil name=\"a\" value=\"6\"/></patcher></slot>",
              "slot 1 []\n  a = 1\n  b = -\n  sub::c = 2\nslot 2 []\n  a = -\n  b = 4\n  sub::c = 5\n", ""},
    read_case{"clientstate makes every client active first",
              "<clientstate><path name=\"sub\" active=\"0\"/><path name=\"a\" active=\"1\"/></clientstate>",
              "inactive sub\ninactive sub::c\n", ""}),
    [](const ::testing::TestParamInfo<read_case>& info) { return "case" + std::to_string(info.index); });

TEST_F(xml, a_truncated_file_leaves_the_store_as_it_was) {
    // The store gets a value, a name, a lock and an inactive client, so that a change to any of
    // these by the failed read would show.
    store(4, "7", "8", "9");
    ask("slotname 4 kept");
    ask("lock 4 1");
    ask("active b 0");
    std::string before = store_text(x());
    std::string text = std::string(head) + "<slot number=\"1\"><vexil name=\"a\" value=\"1\"/></slot>" +
                       "<slot number=\"2\"><vexil name=\"a\" value=\"2\"/>";
    // The text breaks off inside slot 2, so the error lies at its very end and the offset equals
    // its size. Slot 1 is complete in the file but must not be taken over either: a read counts as
    // a whole or not at all.
    EXPECT_EQ(read_text(text), lines{"error: error reading file at byte offset " + std::to_string(text.size()) +
                                     " / no element found"});
    EXPECT_EQ(store_text(x()), before);
}

TEST_F(xml, nesting_beyond_the_stack_is_ignored) {
    std::string deep;
    // Levels too deep to be kept must still be counted. If they were not, their 600 closing tags
    // would close levels that are kept, and slot 2 would no longer find sub::c for its value 3.
    for (int i = 0; i < 600; ++i) deep += "<patcher name=\"sub\">";
    deep += "<vexil name=\"c\" value=\"5\"/>";
    for (int i = 0; i < 600; ++i) deep += "</patcher>";
    std::string body = "<slot number=\"1\"><vexil name=\"a\" value=\"1\"/>" + deep + "</slot>" +
                       "<slot number=\"2\"><patcher name=\"sub\"><vexil name=\"c\" value=\"3\"/></patcher></slot>";
    EXPECT_TRUE(read_text(std::string(head) + body + "</vexilstorage>").empty());
    EXPECT_EQ(store_text(x()), std::string(slot1_abc) + "slot 2 []\n  a = -\n  b = -\n  sub::c = 3\n");
}

TEST_F(xml, clientstate_is_applied_by_activewritemode) {
    std::string file = std::string(head) + "<clientstate><path name=\"b\" active=\"0\"/></clientstate></vexilstorage>";
    for (int mode : {0, 1, 2, 3}) {
        // Each round starts with a alone inactive. If the file is applied, all clients become
        // active first and then b goes off, giving "inactive b"; if not, a stays the inactive one.
        ask("active b 1");
        ask("active a 0");
        ask("activewritemode " + std::to_string(mode));
        read_text(file);
        // Together with clientstate_follows_activewritemode this gives the whole table: 0 neither
        // writes nor applies, 1 does both, 2 only applies, 3 only writes.
        bool applied = mode == 1 || mode == 2;
        EXPECT_EQ(store_text(x()), applied ? "inactive b\n" : "inactive a\n") << "mode " << mode;
    }
}

// A NaN is written NaN, which reads back as a NaN; a symbol of that spelling is quoted,
// and a bare nan, as files of old had for either, reads as the symbol nan.
TEST_F(xml, a_nan_and_the_symbols_spelled_like_one_read_back_as_they_were) {
    set(a, "NaN \"NaN\" nan");
    ask("store 1");
    ASSERT_EQ(ask("writexml nan"), lines{"write nan.xml 1"});
    EXPECT_NE(get("nan.xml").find("value = \"NaN &quot;NaN&quot; nan\""), std::string::npos) << get("nan.xml");
    ask("clear");
    EXPECT_EQ(ask("read nan.xml"), lines{"read nan.xml 1"});
    EXPECT_EQ(ask("getstoredvalue a 1"), lines{"a NaN \"NaN\" nan"});
    // The atoms are looked at directly, because their types matter here and not just their text.
    // The pointer leads into the stored record, so it must not be used after that record changes.
    t_atom* av = slot_record_find(item_bypath(x(), gensym("a")), 1)->atoms.data();
    // A NaN is not equal even to itself, so isnan is needed in place of a comparison.
    EXPECT_TRUE(atom_gettype(&av[0]) == ZEV_FLOAT && std::isnan(atom_getfloat(&av[0])));
    EXPECT_EQ(atom_getsym(&av[1]), gensym("NaN"));
    EXPECT_EQ(atom_getsym(&av[2]), gensym("nan"));
}

// What XML 1.0 cannot hold (control characters but tab and line ends, bytes that are no
// UTF-8) would leave a file no reader can read: the XML write refuses, saying whose text
// it is, and the old file stays; JSON holds every byte and reads back as it was.
TEST_F(xml, a_text_xml_cannot_hold_is_refused_and_the_old_file_stays) {
    // Each case puts one bad text in with apply and takes it out with undo, so the next case meets
    // only its own. The byte e9 alone is an unfinished UTF-8 sequence, and ed a0 80 would encode
    // the surrogate U+D800, which UTF-8 does not allow.
    struct {
        const char* what;
        std::function<void()> apply, undo;
        const char* error;
    } cases[] = {
        {"value", [&] { set(a, "x \"bell\x07\""); }, [&] { set(a, "1"); },
         "error: XML cannot hold a character of the value of client a in slot 1"},
        {"bytes", [&] { set(c, "\"caf\xe9\""); }, [&] { set(c, "3"); },
         "error: XML cannot hold a character of the value of client sub::c in slot 1"},
        {"surrogate", [&] { set(b, "\"\xed\xa0\x80\""); }, [&] { set(b, "2"); },
         "error: XML cannot hold a character of the value of client b in slot 1"},
        {"slot name", [&] { ask("slotname 1 \"esc\x1b[2J\""); }, [&] { ask("slotname 1"); },
         "error: XML cannot hold a character of the name of slot 1"},
        {"storage name", [&] { ask("name \"pre\x01sets\""); }, [&] { ask("name presets"); },
         "error: XML cannot hold a character of the storage name"},
        {"client name",
         [&] {
             set(make("vexil", "", "d\x02", sub), "4");
             // Lets the new client become known before the loop stores slot 1; otherwise its name
             // might not be part of what is written.
             idle();
         },
         [&] {
             // The box is deleted and idle run before purge is asked, so that the write after the
             // loop does not meet this name in slot 1 again.
             jbox_delete(jpatcher_resolvebox(sub, gensym("d\x02"), nullptr));
             idle();
             ask("purge");
         },
         "error: XML cannot hold a character of the name of client sub::d\\x02 in slot 1"},
    };
    for (const auto& k : cases) {
        // This first store sets plain values and makes sure slot 1 exists, which the slot name
        // case needs. The store after apply then records the changed value; in the other order the
        // plain values would overwrite it.
        store(1, "1", "2", "3");
        k.apply();
        ask("store 1");
        std::string before = store_text(x());
        put("f.xml", "old text");
        take_console();
        EXPECT_EQ(ask("writexml f"), lines{"write f.xml 0"}) << k.what;
        // Exactly one line is expected. For the client name the control character appears as the
        // four characters \x02, not as the raw byte.
        EXPECT_EQ(take_console(), lines{k.error}) << k.what;
        EXPECT_EQ(get("f.xml"), "old text") << k.what;
        // A refused write must leave the set marked as unsaved, since nothing reached the disk.
        EXPECT_EQ(x()->unsaved, 1) << k.what;
        // The same set goes through JSON, which shows that the refusal concerns the XML form and
        // that the store itself was left whole.
        EXPECT_EQ(ask("writejson g"), lines{"write g.json 1"}) << k.what;
        ask("clear");
        EXPECT_EQ(ask("read g.json"), lines{"read g.json 1"}) << k.what;
        EXPECT_EQ(store_text(x()), before) << k.what;
        k.undo();
    }
    // Tabs, line ends and every other character are held.
    store(1, "\"tab\tline\nreturn\r\x7f caf\xc3\xa9 \xf0\x9f\x8e\xb9\"", "2", "3");
    // The value holds a tab, both line end characters, the byte 7f and UTF-8 characters of two and
    // four bytes. All of them are allowed in XML 1.0, so the write must pass without a word on the
    // console.
    EXPECT_EQ(ask("writexml f"), lines{"write f.xml 1"});
    EXPECT_EQ(take_console(), lines{});
}

TEST_F(xml, a_read_without_clients_gives_an_empty_store) {
    t_object* lone = subpatcher("lone");
    t_object* other = make("vexilstorage", "other @autorestore 0 @savemode 0", "", lone);
    idle();
    put("f.xml", std::string(head) + "<slot number=\"1\"><vexil name=\"a\" value=\"1\"/></slot></vexilstorage>");
    // The read itself succeeds and answers 1, yet slot 1 is not created, as there is no client to
    // hold a value for it.
    EXPECT_EQ(ask(other, "read f.xml"), lines{"read f.xml 1"});
    EXPECT_EQ(store_text(static_cast<t_vexilstorage*>(jbox_get_object(other))), "");
}

// A file of a few bytes that names slot numbers in the billions costs what its slots
// cost, and writes them back as they were.
TEST_F(xml, slot_numbers_in_the_billions_read_and_write_back) {
    std::string text = std::string(head) + "<slot number=\"2000000000\"><vexil name=\"a\" value=\"1\"/></slot>" +
                       "<slot number=\"2147483646\"><vexil name=\"a\" value=\"2\"/></slot></vexilstorage>";
    EXPECT_TRUE(read_text(text).empty());
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 2000000000 2147483646"});
    // The length is the highest slot number plus one: 2147483646 + 1 = 2147483647, which still
    // fits in 32 signed bits.
    EXPECT_EQ(x()->usedslots.length(), 2147483647L);
    EXPECT_EQ(ask("writexml g"), lines{"write g.xml 1"});
    EXPECT_NE(get("g.xml").find("<slot number = \"2147483646\">"), std::string::npos);
    EXPECT_EQ(ask("writejson g"), lines{"write g.json 1"});
    // Read over the existing set without a clear, so the list below must again show two slots,
    // neither doubled nor lost.
    EXPECT_EQ(ask("read g.json"), lines{"read g.json 1"});
    EXPECT_EQ(ask("getslotlist"), lines{"slotlist 2000000000 2147483646"});
}

}  // namespace
