// The file commands: names and dialogs, telling the forms apart, writeagain, backups,
// the write that never loses the file it replaces, the start-up read, saving without
// being asked, watching and file usage.
#include "persist_fixture.h"

#include <cerrno>
#include <filesystem>
#include <utility>

#include "persist/dict.h"
#include "persist/xml.h"

namespace {

class files : public persist_fixture {
protected:
    // The base set-up runs first because store needs the storage object it provides. Slot 1 then
    // exists in the tests of this class and of backups and saving, so a write has a set to put out
    // even if the test stores nothing more.
    void SetUp() override {
        persist_fixture::SetUp();
        store(1, "1", "2", "3");
    }
};

// An extension that doesn't belong to the format is replaced, not kept: writejson foo.xml ends up
// as foo.json. That second write lands on the file of the first, so four writes leave three files.
TEST_F(files, names_take_the_extension_of_the_format) {
    EXPECT_EQ(ask("write foo"), lines{"write foo.json 1"});
    EXPECT_EQ(ask("writejson foo.xml"), lines{"write foo.json 1"});
    EXPECT_EQ(ask("writexml foo"), lines{"write foo.xml 1"});
    EXPECT_EQ(ask("write bar.json"), lines{"write bar.xml 1"});  // after writexml the format stays XML
    EXPECT_EQ(listing(), "bar.xml foo.json foo.xml");
}

TEST_F(files, a_folder_in_the_name_is_taken_as_given) {
    std::filesystem::create_directory(full("in"));
    // The reply carries the bare file name even when the command named a folder, so the next line
    // looks inside the folder to prove where the file went.
    EXPECT_EQ(ask("writexml " + full("in/p")), lines{"write p.xml 1"});
    EXPECT_NE(get("in/p.xml"), "<missing>");
    EXPECT_EQ(ask("read " + full("in/p.xml")), lines{"read p.xml 1"});
    take_console();
    // A folder that is not there: the file cannot be created, in either form.
    struct {
        std::string message;
        const char* reply;
    } missing[] = {{"write " + full("none/p"), "write p.xml 0"},
                   {"writejson none/q", "write q.json 0"},
                   {"writexml none/deeper/r", "write r.xml 0"}};
    for (const auto& c : missing) {
        EXPECT_EQ(ask(c.message), lines{c.reply}) << c.message;
        // The console line includes the system's error number, here ENOENT for the absent folder,
        // and is the same whichever form is written. Taking the console in each round keeps one
        // case's message out of the next.
        EXPECT_EQ(take_console(), lines{"error: could not create file (" + std::to_string(ENOENT) + ")"}) << c.message;
    }
    // A write doesn't create folders on its way to the file, so the failed attempts leave nothing
    // behind.
    EXPECT_FALSE(std::filesystem::exists(full("none")));
}

TEST_F(files, dialogs_answer_or_cancel) {
    EXPECT_EQ(ask("read"), lines{"read <none> 0"});
    EXPECT_EQ(ask("write"), lines{"write <none> 0"});
    ASSERT_GE(dialogs_shown().size(), 2u);
    EXPECT_EQ(dialogs_shown().back().proposed, "presets.json");
    EXPECT_EQ(dialogs_shown().back().types.size(), 2u);
    // An answer has to be queued before the command that opens the dialog. The chosen extension
    // also sets the format: chosen.xml switches the storage to XML, though the dialog had proposed
    // a JSON name.
    dialog_answer_push("chosen.xml");
    EXPECT_EQ(ask("write"), lines{"write chosen.xml 1"});
    EXPECT_EQ(x()->xmlformat, 1);
    // Emptying the store first means that any text found after the read must have come from the
    // file.
    ask("clear");
    dialog_answer_push("chosen.xml");
    EXPECT_EQ(ask("read"), lines{"read chosen.xml 1"});
    EXPECT_NE(store_text(x()), "");
}

TEST_F(files, files_that_are_no_preset_files_change_nothing) {
    std::string before = store_text(x());
    put("other.json", "{\"something\": 1}");
    put("short.xml", "<?xml version=\"1.0\"?>\n<other/>");
    put("text.xml", "hello");
    // The three files fail in different ways: JSON without presets, XML with another root element,
    // and text that is not markup. Each gives the same message, while the missing file further
    // down answers 0 with a silent console.
    for (const char* name : {"other.json", "short.xml", "text.xml"}) {
        EXPECT_EQ(ask(std::string("read ") + name), lines{std::string("read ") + name + " 0"});
        EXPECT_EQ(take_console(), lines{"error: incompatible file type"}) << name;
    }
    EXPECT_EQ(ask("read missing.json"), lines{"read missing.json 0"});
    EXPECT_EQ(take_console(), lines{});
    EXPECT_EQ(store_text(x()), before);
}

TEST_F(files, writeagain_overwrites_the_file_read_without_a_dialog) {
    ask("writexml a");
    // Slot 2 is stored after the write, so a.xml doesn't have it. The read makes a.xml the current
    // file, and slot 5, added later, marks what writeagain must put there.
    ask("store 2");
    ASSERT_EQ(ask("read a.xml"), lines{"read a.xml 1"});
    ask("store 5");
    EXPECT_EQ(ask("writeagain"), lines{"write a.xml 1"});
    EXPECT_NE(get("a.xml").find("<slot number = \"5\">"), std::string::npos);
    // The dialog count is taken before the call with an argument: writeagain ignores the name
    // "other", writes a.xml again and opens no dialog.
    std::size_t shown = dialogs_shown().size();
    EXPECT_EQ(ask("writeagain other"), lines{"write a.xml 1"});
    EXPECT_EQ(dialogs_shown().size(), shown);
}

// The expected listing follows from mode and writes: the first write has nothing to back up, so
// the number of copies is the smaller of mode and writes - 1, with a negative mode counting as 0.
// Mode 3 with 5 writes gives min(3, 4) = 3 copies; with 2 writes it gives one.
struct backup_case {
    int mode;
    int writes;
    const char* listing;
};

class backups : public files, public ::testing::WithParamInterface<backup_case> {};

TEST_P(backups, keep_the_newest_copies) {
    const backup_case& k = GetParam();
    ask("backupmode " + std::to_string(k.mode));
    for (int i = 1; i <= k.writes; ++i) {
        // Each round adds a slot numbered 10 + i, which marks the version: a file holding slot 12
        // but not 13 is the one from the second write.
        ask("store " + std::to_string(10 + i));
        EXPECT_EQ(ask("write p"), lines{"write p.json 1"});
    }
    EXPECT_EQ(listing(), k.listing);
    // The slot number is built as "1" followed by the count, which equals 10 + i only while writes
    // stays below 10. With 3 writes, the copy must contain "12" and must lack "13".
    if (k.mode >= 1 && k.writes >= 2) {
        // The newest copy holds the file as it was before the last write.
        EXPECT_NE(get("p.bak.json").find("\"1" + std::to_string(k.writes - 1) + "\""), std::string::npos);
        EXPECT_EQ(get("p.bak.json").find("\"1" + std::to_string(k.writes) + "\""), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(cases, backups, ::testing::Values(
    backup_case{0, 3, "p.json"},
    backup_case{1, 1, "p.json"},
    backup_case{1, 3, "p.bak.json p.json"},
    backup_case{2, 3, "p.bak.json p.json p_1.bak.json"},
    backup_case{3, 2, "p.bak.json p.json"},
    backup_case{3, 5, "p.bak.json p.json p_1.bak.json p_2.bak.json"},
    backup_case{-2, 3, "p.json"}));

// A leading dot belongs to the name and doesn't start an extension, so .hidden gains .xml, and the
// backup suffixes go between the two. Three writes in mode 2 leave the file and two copies.
TEST_F(files, xml_backups_and_a_name_without_extension) {
    ask("backupmode 2");
    ask("writexml .hidden");
    ask("writexml .hidden");
    ask("writexml .hidden");
    EXPECT_EQ(listing(), ".hidden.bak.xml .hidden.xml .hidden_1.bak.xml");
}

TEST_F(files, the_file_type_follows_the_format) {
    ask("writexml t");
    t_zev_fileinfo info;
    ASSERT_EQ(path_fileinfo("t.xml", folder, &info), 0);
    EXPECT_EQ(info.type, fourcc("vStx"));
    // A file stored as XML is written as XML whatever its name says.
    ask("writejson u");
    ASSERT_EQ(path_fileinfo("u.json", folder, &info), 0);
    EXPECT_EQ(info.type, fourcc("vSto"));
    // The write just before was JSON, so a plain write would stay with JSON. Changing the type
    // stored with the file is what turns the next write to XML, and the name changes with it.
    info.type = fourcc("TEXT");
    path_setfileinfo("u.json", folder, &info);
    EXPECT_EQ(ask("write u.json"), lines{"write u.xml 1"});
}

TEST_F(files, a_failed_write_keeps_the_old_file_and_the_unsaved_state) {
    for (const char* form : {"xml", "json"}) {
        std::string name = std::string("keep.") + form;
        put(name, "old text");
        ask("store 2");
        ASSERT_EQ(x()->unsaved, 1);
        // The limit of 1000000 lies far beyond the calls of one write, so this run fails nowhere
        // and only counts. The count has to be read before the fault is disarmed.
        long written_at = 0;
        // Count the file points of a whole write, then fail each of them in turn.
        fault_arm(fault_kind::file, 1000000);
        ask(std::string("write") + form + " keep");
        written_at = fault_count(fault_kind::file);
        fault_disarm();
        long failed = 0;
        for (long n = 1; n <= written_at; ++n) {
            // A round that succeeds replaces the file and clears the unsaved flag, so both are set
            // up again before each fault.
            put(name, "old text");
            ask("store 2");
            fault_arm(fault_kind::file, n);
            lines out = ask(std::string("write") + form + " keep");
            fault_disarm();
            ASSERT_EQ(out.size(), 1u);
            // Not every failing call has to fail the write, so the reply decides which outcome is
            // checked: old text and still unsaved, or the new file. The count of failures, tested
            // after the loop, keeps the test from passing without having seen one.
            if (out[0] == "write " + name + " 0") {
                ++failed;
                EXPECT_EQ(get(name), "old text") << form << " n = " << n;
                EXPECT_EQ(x()->unsaved, 1);
            } else {
                EXPECT_EQ(out[0], "write " + name + " 1");
                EXPECT_NE(get(name).find("presets"), std::string::npos);
            }
            EXPECT_EQ(listing().find("tmp"), std::string::npos) << listing();
            for (const std::string& line : take_console())
                EXPECT_TRUE(line.rfind("error: could not create file (", 0) == 0 ||
                            line.rfind("post: error ", 0) == 0 || line.rfind("error: could not replace file (", 0) == 0)
                    << line;
        }
        EXPECT_GT(failed, 0) << form;
    }
}

// A text of a few MB goes to the file in many pieces: it is the text built whole, and a
// piece that cannot be written leaves the old file.
TEST_F(files, a_text_written_in_pieces_is_the_whole_text_or_nothing) {
    // The numbers 0 to 399 have 1090 digits, and ".125 " adds 5 characters to each, so one value
    // takes 3090 characters. Stored in 400 slots, that is 1236000 characters, above the 1 MiB
    // (1048576) asserted below.
    std::string many;
    for (int k = 0; k < 400; ++k) many += std::to_string(k) + ".125 ";
    for (int n = 1; n <= 400; ++n) store(n, many.c_str(), ("w" + std::to_string(n)).c_str(), "0.5");
    // The expected texts come from the builders called directly, with no file involved. The XML
    // one is left in textbuf with its length in textlen, so it is copied before the buffer is
    // released.
    ASSERT_EQ(xml_write(x()), 0);
    std::string whole_xml(x()->textbuf.get(), static_cast<std::size_t>(x()->textlen));
    x()->textbuf.reset();
    std::string whole_json;
    ASSERT_TRUE(presets_tojson(x(), &whole_json));
    for (const auto& [form, whole] : {std::pair{"xml", whole_xml}, std::pair{"json", whole_json}}) {
        ASSERT_GT(whole.size(), std::size_t{1} << 20);
        std::string name = std::string("big.") + form;
        ASSERT_EQ(ask(std::string("write") + form + " big"), lines{"write " + name + " 1"});
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of text, which
        // EXPECT_EQ would do.
        EXPECT_TRUE(get(name) == whole) << form;
        fault_arm(fault_kind::file, 1000000);
        ask(std::string("write") + form + " big");
        long points = fault_count(fault_kind::file);
        fault_disarm();
        for (long n = 1; n <= points; ++n) {
            put(name, "old text");
            fault_arm(fault_kind::file, n);
            lines out = ask(std::string("write") + form + " big");
            fault_disarm();
            take_console();
            EXPECT_TRUE(out == lines{"write " + name + " 1"} ? get(name) == whole : get(name) == "old text")
                << form << " n = " << n;
        }
    }
}

// The set a read replaces is freed after the reply, once the host is idle, and when the
// storage object goes first, with it.
TEST_F(files, a_read_frees_the_set_it_replaced) {
    for (const char* form : {"xml", "json"}) {
        std::string read = std::string("read one.") + form;
        ask(std::string("write") + form + " one");
        ask(read);
        // The baseline is taken after one read, so whatever a finished read keeps is already
        // counted. Slots 2 to 40 are then added and replaced by the one-slot file, and the count
        // must return to the same number.
        long objects = zev_live_objects();
        for (int n = 2; n <= 40; ++n) store(n, "1 2 3", "4", "5");
        EXPECT_EQ(ask(read), lines{read + " 1"});
        EXPECT_EQ(zev_live_objects(), objects) << form;
    }
    for (int n = 2; n <= 40; ++n) store(n, "1 2 3", "4", "5");
    // send is used without idle here, so the freeing of the replaced set is still pending when the
    // patcher closes. top is cleared because its patcher is gone.
    send(s, "read one.xml");
    EXPECT_GT(zev_pending(), 0);
    jpatcher_close(top);
    top = nullptr;
    idle();
}

TEST_F(files, a_replaced_file_keeps_its_permissions) {
    for (const char* form : {"xml", "json"}) {
        std::string name = std::string("mode.") + form;
        put(name, "old text");
        // Owner read and write plus group read is 0640, which differs from the 0644 a new file
        // gets under the common umask 022, so a replacement that didn't take over the old mode
        // would show.
        std::filesystem::permissions(full(name), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                     std::filesystem::perms::group_read);
        ask("store 2");
        EXPECT_EQ(ask(std::string("write") + form + " mode"), lines{"write " + name + " 1"});
        EXPECT_EQ(std::filesystem::status(full(name)).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                      std::filesystem::perms::group_read)
            << form;
    }
}

struct save_case {
    int mode;
    bool current;        // a file was written before
    const char* answer;  // the save dialog's answer, or ""
    const char* dump;    // what the close puts out
};

class saving : public files, public ::testing::WithParamInterface<save_case> {};

TEST_P(saving, savemode_decides_what_closing_saves) {
    const save_case& k = GetParam();
    t_object* p = jpatcher_new(gensym("other"), nullptr, nullptr);
    t_object* st = make("vexilstorage", "closing @autorestore 0", "", p);
    make("vexil", "", "v", p);
    idle();
    ask(st, "savemode " + std::to_string(k.mode));
    // The write must come before the store: it gives the object a current file, and the store then
    // leaves something unsaved for the close to deal with.
    if (k.current) ask(st, "write cur");
    ask(st, "store 1");
    if (*k.answer) dialog_answer_push(k.answer);
    std::size_t dialogs = dialogs_shown().size();
    take_dump();
    jpatcher_close(p);
    idle();
    lines out = take_dump();
    EXPECT_EQ(out, *k.dump ? lines{k.dump} : lines{});
    // Mode 1 asks even when there is a current file, and mode 3 asks only when there is none.
    // Modes 0 and 2 save nothing at close and open no dialog.
    bool asked = k.mode == 1 || (k.mode == 3 && !k.current);
    EXPECT_EQ(dialogs_shown().size(), dialogs + (asked ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(cases, saving, ::testing::Values(
    save_case{0, true, "", ""},
    save_case{1, false, "", "write <none> 0"},
    save_case{1, true, "asked.json", "write asked.json 1"},
    save_case{2, true, "", ""},
    save_case{3, true, "", "write cur.json 1"},
    save_case{3, false, "", "write <none> 0"}));

TEST_F(files, nothing_unsaved_saves_nothing_at_close) {
    t_object* p = jpatcher_new(gensym("other"), nullptr, nullptr);
    t_object* st = make("vexilstorage", "closing @autorestore 0", "", p);
    make("vexil", "", "v", p);
    idle();
    ask(st, "store 1");
    ask(st, "write w");
    jpatcher_close(p);
    idle();
    EXPECT_EQ(take_dump(), lines{});
}

TEST_F(files, savemode_2_saves_with_the_patcher) {
    ask("savemode 2");
    ask("write cur");
    ask("store 4");
    zev::object_ptr<t_dictionary> d(dictionary_new());
    take_dump();
    // Calling the method directly does what saving the patcher would ask of the object. In this
    // mode the unsaved slot 4 then goes to the current file without a dialog.
    object_method(x(), gensym("appendtodictionary"), d.get());
    idle();
    EXPECT_EQ(take_dump(), lines{"write cur.json 1"});
}

class startup_read : public persist_fixture {
protected:
    // The storage is made last, beside a client already in place, and its start-up read runs
    // during idle. The first take_dump discards earlier output, so the returned lines are those of
    // the start-up alone.
    lines start(const char* args) {
        t_object* p = subpatcher("later");
        make("vexil", "", "v", p);
        take_dump();
        made = make("vexilstorage", args, "", p);
        idle();
        return take_dump();
    }
    t_vexilstorage* y() { return static_cast<t_vexilstorage*>(jbox_get_object(made)); }
    t_object* made = nullptr;
};

TEST_F(startup_read, reads_the_default_file) {
    store(1, "1", "2", "3");
    ask("write q");
    EXPECT_EQ(start("q"), lines{"read q.json 1"});
    EXPECT_EQ(y()->xmlformat, 0);
}

TEST_F(startup_read, falls_back_to_the_xml_file) {
    store(1, "1", "2", "3");
    ask("writexml q");
    // The JSON name is tried first, and its absence isn't reported once the XML file is found.
    // Format and current file follow the file that was read, so later writes go on in XML.
    EXPECT_EQ(start("q"), lines{"read q.xml 1"});
    EXPECT_EQ(y()->xmlformat, 1);
    EXPECT_EQ(y()->currentfile, gensym("q.xml"));
    EXPECT_EQ(take_console(), lines{});
}

TEST_F(startup_read, reports_the_json_name_when_neither_exists) {
    EXPECT_EQ(start("q"), lines{"read q.json 0"});
    EXPECT_EQ(y()->xmlformat, 0);
    EXPECT_EQ(take_console(), lines{});
}

TEST_F(startup_read, a_named_file_and_a_write_sent_while_loading) {
    store(1, "1", "2", "3");
    ask("write named");
    t_object* p = subpatcher("later");
    make("vexil", "", "v", p);
    // The box has its name already: renaming it at start-up would name the file anew.
    made = make("vexilstorage", "q @autorestore named.json", "q", p);
    // The message is sent before idle has run the start-up read. The order of the two replies
    // shows that the write is carried out at once and the read still follows.
    send(made, "write early");
    take_dump();
    idle();
    EXPECT_EQ(take_dump(), (lines{"write early.json 1", "read named.json 1"}));
}

// autorestore takes the file name as given, so of two forms of one name it reads the
// one it names.
TEST_F(startup_read, autorestore_reads_the_file_it_names) {
    store(1, "1", "2", "3");
    ask("write bank");
    ask("writexml bank");
    EXPECT_EQ(start("q @autorestore bank.xml"), lines{"read bank.xml 1"});
    EXPECT_EQ(y()->xmlformat, 1);
}

// A name among the creation attributes comes before the box: the file name follows the
// name start-up settles, or stays the file given at creation.
TEST_F(startup_read, a_name_given_as_attribute_keeps_the_file_name) {
    store(1, "1", "2", "3");
    ask("write bazfile");
    EXPECT_EQ(start("baz bazfile @name foo2"), lines{"read bazfile.json 1"});
    start("@name foo");
    EXPECT_EQ(std::string(y()->filename->s_name), std::string(y()->name->s_name) + ".json");
}

TEST_F(files, a_write_with_slot_0_used_says_it_is_not_saved) {
    ask("store 0");
    take_console();
    for (const char* w : {"writejson zero", "writexml zero"}) {
        // The character at index 5 is the first after "write", 'j' or 'x', and picks the expected
        // extension. The write still succeeds; the notice only tells that slot 0 was left out.
        EXPECT_EQ(ask(w), lines{std::string("write zero.") + (w[5] == 'j' ? "json" : "xml") + " 1"}) << w;
        EXPECT_EQ(take_console(), lines{"post: slot 0 is not saved in preset files"}) << w;
    }
    ask("delete 0");
    ask("write zero");
    EXPECT_EQ(take_console(), lines{});
}

TEST_F(files, autowatch_reads_the_current_file_again_when_it_changes) {
    ask("write other");
    ask("store 9");
    ask("write changed");
    ask("autowatch 1");
    // This write makes w.json the current file in place of changed.json. A change to other.json,
    // current earlier on, must then pass unnoticed, while one to w.json brings a read.
    ask("write w");
    take_dump();
    put("other.json", get("changed.json"));
    idle();
    EXPECT_EQ(take_dump(), lines{});
    put("w.json", get("changed.json"));
    idle();
    EXPECT_EQ(take_dump(), lines{"read w.json 1"});
    ask("autowatch 0");
    EXPECT_EQ(x()->watcher, nullptr);
    // With the watcher gone, even a change reported directly for the current file leads to no
    // read.
    filewatcher_touch(folder, "w.json");
    idle();
    EXPECT_EQ(take_dump(), lines{});
}

TEST_F(files, fileusage_reports_the_current_file_unless_told_not_to) {
    ask("write used");
    for (int mode : {0, 1}) {
        ask("fileusagemode " + std::to_string(mode));
        zev::object_ptr<> g(fileusage_gatherer_new());
        fileusage_gather(top, g.get());
        std::vector<t_fileusage_entry> entries = fileusage_entries(g.get());
        // The size is asserted, not just expected, because entries[0] is read below when mode is
        // 0.
        ASSERT_EQ(entries.size(), mode == 0 ? 1u : 0u);
        if (mode == 0) {
            EXPECT_EQ(entries[0].name, "used.json");
            EXPECT_EQ(entries[0].path, folder);
        }
    }
}

}  // namespace
