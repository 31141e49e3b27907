// Paths, the search path, type codes, files, dictionary files, and file failures at
// every point.
#include <sys/stat.h>

#include <functional>

#include "file_fixture.h"
#include "zev/dict.h"
#include "zev/fault.h"

namespace {

// Exercises the host's path and file calls on real files in the fixture's folder dir, whose id is
// path_. The calls take a folder id and a plain name, and the tests check the returned code as
// well as what is on disk afterwards, through get and listing. Folder ids, search folders and
// stored type codes are state held by the host, so some tests call zev_reset midway: ids survive
// it, while the search folders and stored codes go back to their defaults. Two tests arm file
// faults and check that a failed operation leaves the old contents in place.
const t_zev_filetype all_types[] = {fourcc("vSto"), fourcc("vStx"), fourcc("JSON"), fourcc("TEXT")};

// Returns "none" when the lookup fails, which keeps a missing file apart from an existing file
// without a type, whose code is 0.
t_zev_filetype type_of(const char* name, short path) {
    t_zev_fileinfo info;
    info.type = fourcc("none");
    return path_fileinfo(name, path, &info) == 0 ? info.type : fourcc("none");
}

TEST_F(file_test, plain_names_are_looked_up_in_the_document_folder_then_the_default) {
    short doc = subfolder("doc");
    short def = subfolder("def");
    put("doc/a.json", "{}");
    put("def/a.json", "{}");
    put("def/b.xml", "<x/>");
    put("def/c.txt", "");
    put("a.json", "{}");  // beside both, on no search path
    zev_set_document_folder(doc);
    path_setdefault(def);
    EXPECT_EQ(path_getdefault(), def);

    // With four types asked for, c.txt is passed over because its code 0 is not among them; with a
    // count of 0 the same file is found and reported as 0. The names with a slash point at files
    // that exist, yet are not found, since a lookup takes plain names only.
    struct {
        const char* name;
        short numtypes;
        short path;  // 0: not found
        t_zev_filetype type;
    } cases[] = {
        {"a.json", 4, doc, fourcc("JSON")}, {"b.xml", 4, def, fourcc("TEXT")},
        {"c.txt", 4, 0, 0},                 {"c.txt", 0, def, 0},
        {"missing.json", 4, 0, 0},          {"../a.json", 4, 0, 0},
        {"def/b.xml", 4, 0, 0},             {"..", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Neither value can come from a lookup here, so seeing -7 and 99 afterwards proves that a
        // miss leaves both outputs alone.
        short path = -7;
        t_zev_filetype type = 99;
        short missing = locatefile_extended(c.name, &path, &type, all_types, c.numtypes);
        EXPECT_EQ(missing, c.path ? 0 : 1) << c.name;
        EXPECT_EQ(path, c.path ? c.path : -7) << c.name;
        EXPECT_EQ(type, c.path ? c.type : 99) << c.name;
    }

    // Folder 0 means no document folder, so the copy of a.json in def is now the one found. The
    // type output may be null.
    zev_set_document_folder(0);
    short path = 0;
    EXPECT_EQ(locatefile_extended("a.json", &path, nullptr, all_types, 4), 0);
    EXPECT_EQ(path, def);
    zev_set_document_folder(doc);
    zev_reset();
    EXPECT_EQ(zev_document_folder(), 0);
    EXPECT_EQ(path_getdefault(), zev_folder_path(std::filesystem::current_path().c_str()));
}

TEST_F(file_test, folders_keep_their_ids_and_pathnames_split_into_folder_and_name) {
    short sub = subfolder("sub");
    // Different spellings of one folder must give one id, or ids could not be compared to tell
    // whether two files share a folder.
    EXPECT_EQ(zev_folder_path((dir + "/").c_str()), path_);
    EXPECT_EQ(zev_folder_path((dir + "/sub/..").c_str()), path_);
    EXPECT_EQ(zev_folder_path(full("nothing").c_str()), 0);
    put("file", "");
    EXPECT_EQ(zev_folder_path(full("file").c_str()), 0);
    // Ids outlive a reset, so an id kept from before it still names the same folder.
    zev_reset();
    EXPECT_EQ(zev_folder_path(full("sub").c_str()), sub);

    path_setdefault(sub);
    // Only the folder has to exist: y.xml and z are never created, yet both are accepted, while
    // nofolder is refused. A pathname ending in a slash or in \"..\" has no file name to split off
    // and is refused too.
    struct {
        std::string pathname;
        short path;  // 0: refused
        const char* name;
    } cases[] = {
        {"x.json", sub, "x.json"},
        {full("sub/y.xml"), sub, "y.xml"},
        {full("sub/../z"), path_, "z"},
        {full("nofolder/a.json"), 0, ""},
        {full(""), 0, ""},
        {full("sub/.."), 0, ""},
        {std::string(5000, 'n'), 0, ""},
    };
    for (const auto& c : cases) {
        // A refusal still writes both outputs, path as 0 and name as an empty string, which is why
        // name can be compared without being initialised.
        short path = -1;
        char name[max_path_chars];
        t_zev_err err = path_frompotentialpathname(c.pathname.c_str(), &path, name);
        EXPECT_EQ(err, c.path ? ZEV_ERR_NONE : ZEV_ERR_GENERIC) << c.pathname;
        EXPECT_EQ(path, c.path) << c.pathname;
        EXPECT_STREQ(name, c.name) << c.pathname;
    }

    EXPECT_EQ(path_getstyle("a.json"), ZEV_PATH_PLAIN);
    EXPECT_EQ(path_getstyle("/tmp/a.json"), ZEV_PATH_ABSOLUTE);
    EXPECT_EQ(path_getstyle("sub/a.json"), ZEV_PATH_RELATIVE);

    char name[max_path_chars];
    EXPECT_EQ(path_topathname(sub, "a.json", name), ZEV_ERR_NONE);
    EXPECT_EQ(std::string(name), full("sub/a.json"));
    // An empty name gives the folder's own pathname, without a slash at the end.
    EXPECT_EQ(path_topathname(sub, "", name), ZEV_ERR_NONE);
    EXPECT_EQ(std::string(name), full("sub"));
    EXPECT_EQ(path_topathname(30000, "a.json", name), ZEV_ERR_GENERIC);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(path_topathname(sub, std::string(3000, 'n').c_str(), name), ZEV_ERR_GENERIC);
}

TEST_F(file_test, type_codes_come_from_the_extension_unless_the_host_stored_one) {
    // The files are empty, so a type can only come from the name; b.XML shows that the case of the
    // extension does not matter.
    for (const char* name : {"a.json", "b.XML", "c.txt", "d"}) put(name, "");
    EXPECT_EQ(type_of("a.json", path_), fourcc("JSON"));
    EXPECT_EQ(type_of("b.XML", path_), fourcc("TEXT"));
    EXPECT_EQ(type_of("c.txt", path_), 0u);
    EXPECT_EQ(type_of("d", path_), 0u);
    EXPECT_EQ(type_of("missing.json", path_), fourcc("none"));

    t_zev_fileinfo info{fourcc("vSto")};
    EXPECT_EQ(path_setfileinfo("a.json", path_, &info), 0);
    EXPECT_EQ(type_of("a.json", path_), fourcc("vSto"));
    EXPECT_NE(path_setfileinfo("missing.json", path_, &info), 0);
    // The lookup below searches the default folder, and with a count of 1 it accepts nothing but
    // the stored vSto; the JSON of the extension would not match.
    path_setdefault(path_);
    short path = 0;
    EXPECT_EQ(locatefile_extended("a.json", &path, nullptr, all_types, 1), 0);  // vSto only

    // The code follows the file through a rename and goes with it when it is removed.
    EXPECT_EQ(path_renamefile("a.json", path_, "f.json"), 0);
    EXPECT_EQ(type_of("f.json", path_), fourcc("vSto"));
    EXPECT_EQ(path_deletefile("f.json", path_), 0);
    // A new file under the removed name starts with no stored code and is typed by its extension
    // again.
    put("f.json", "");
    EXPECT_EQ(type_of("f.json", path_), fourcc("JSON"));

    t_zev_filehandle fh = nullptr;
    ASSERT_EQ(path_createsysfile("e.xml", path_, fourcc("vStx"), &fh), 0);
    sysfile_close(fh);
    EXPECT_EQ(type_of("e.xml", path_), fourcc("vStx"));
    // Storing 0 removes the code, so the extension decides once more.
    info.type = 0;
    EXPECT_EQ(path_setfileinfo("e.xml", path_, &info), 0);
    EXPECT_EQ(type_of("e.xml", path_), fourcc("TEXT"));
    info.type = fourcc("vStx");
    path_setfileinfo("e.xml", path_, &info);
    zev_reset();
    EXPECT_EQ(type_of("e.xml", path_), fourcc("TEXT"));
}

TEST_F(file_test, files_read_write_move_cut_and_copy) {
    t_zev_filehandle fh = nullptr;
    ASSERT_EQ(path_createsysfile("a.bin", path_, 0, &fh), 0);
    // The count goes in as the bytes wanted and comes back as the bytes done, so it has to be set
    // again before each transfer.
    t_zev_size n = 11;
    EXPECT_EQ(sysfile_write(fh, &n, "hello world"), 0);
    EXPECT_EQ(n, 11u);
    t_zev_size pos = 0, eof = 0;
    sysfile_getpos(fh, &pos);
    sysfile_geteof(fh, &eof);
    EXPECT_EQ(pos, 11u);
    EXPECT_EQ(eof, 11u);

    char buf[16] = {};
    // From offset 6 of the 11 bytes only 5 are left, so asking for 10 gives \"world\" and a count
    // of 5.
    sysfile_setpos(fh, ZEV_SEEK_START, 6);
    n = 10;
    EXPECT_EQ(sysfile_read(fh, &n, buf), 0);  // short at the end, no error
    EXPECT_EQ(std::string(buf, n), "world");
    // At the end of the file a read still returns 0; only the count of 0 tells that nothing was
    // left.
    n = 4;
    EXPECT_EQ(sysfile_read(fh, &n, buf), 0);
    EXPECT_EQ(n, 0u);

    EXPECT_EQ(sysfile_seteof(fh, 5), 0);
    sysfile_geteof(fh, &eof);
    EXPECT_EQ(eof, 5u);
    // Two back from the new end at 5 is offset 3.
    sysfile_setpos(fh, ZEV_SEEK_END, -2);
    sysfile_getpos(fh, &pos);
    EXPECT_EQ(pos, 3u);
    EXPECT_NE(sysfile_setpos(fh, ZEV_SEEK_START, -1), 0);
    EXPECT_EQ(sysfile_close(fh), 0);
    EXPECT_EQ(get("a.bin"), "hello");

    t_zev_filehandle src = nullptr, dst = nullptr;
    ASSERT_EQ(path_opensysfile("a.bin", path_, &src, ZEV_PERM_READ), 0);
    ASSERT_EQ(path_createsysfile("b.bin", path_, 0, &dst), 0);
    // The copy starts at the source's current position, so the first letter is left out, and it
    // closes neither file: both still count as open.
    sysfile_setpos(src, ZEV_SEEK_START, 1);
    EXPECT_EQ(sysfile_spoolcopy(src, dst, 100), 0);  // stops where src ends
    EXPECT_EQ(sysfile_open_count(), 2);
    sysfile_close(src);
    sysfile_close(dst);
    EXPECT_EQ(get("b.bin"), "ello");

    // Names with a slash, \"..\" and the empty name are refused for their form with EINVAL; an
    // unknown folder id gives ENOENT like a missing file.
    struct {
        const char* name;
        short path;
        short err;
    } refused[] = {{"sub/a.bin", path_, EINVAL}, {"..", path_, EINVAL}, {"", path_, EINVAL},
                   {"missing", path_, ENOENT},   {"a.bin", 31000, ENOENT}, {"dir", path_, EISDIR},
                   {"fifo", path_, ZEV_FILE_NOT_REGULAR}};
    subfolder("dir");
    // A plain open of a FIFO for reading waits until something opens it for writing, so the call
    // has to refuse it rather than hang.
    ASSERT_EQ(::mkfifo(full("fifo").c_str(), 0600), 0);
    for (const auto& r : refused) {
        // Starts as a non-null pointer, so the check below proves that a failed open clears the
        // handle. It is only compared, never used.
        t_zev_filehandle h = reinterpret_cast<t_zev_filehandle>(&buf);
        EXPECT_EQ(path_opensysfile(r.name, r.path, &h, ZEV_PERM_READ), r.err) << r.name;
        EXPECT_EQ(h, nullptr);
    }
    EXPECT_EQ(path_createsysfile("../escape", path_, 0, &fh), EINVAL);
    // There is no folder sub here, yet the answer is EINVAL and not ENOENT: the new name is
    // refused for its form.
    EXPECT_EQ(path_renamefile("a.bin", path_, "sub/b.bin"), EINVAL);
    EXPECT_EQ(path_deletefile("..", path_), EINVAL);
    EXPECT_EQ(listing(), "a.bin b.bin dir fifo");
}

// Each operation, armed to fail at its first fault point, fails and leaves the folder
// as it was.
TEST_F(file_test, every_file_operation_fails_on_demand_and_touches_nothing) {
    struct op {
        const char* what;
        std::function<bool(t_zev_filehandle rw)> fails;  // arms, runs; true when it failed
    };
    // Called inside each operation, right before the call under test, so that opening the files it
    // needs does not spend the fault.
    auto arm = [] { fault_arm(fault_kind::file, 1); };
    op ops[] = {
        {"open", [&](t_zev_filehandle) { t_zev_filehandle h = nullptr; arm(); return path_opensysfile("old", path_, &h, ZEV_PERM_READ) != 0 && !h; }},
        {"create over", [&](t_zev_filehandle) { t_zev_filehandle h = nullptr; arm(); return path_createsysfile("old", path_, fourcc("vSto"), &h) != 0 && !h; }},
        {"create new", [&](t_zev_filehandle) { t_zev_filehandle h = nullptr; arm(); return path_createsysfile("other", path_, 0, &h) != 0; }},
        {"read", [&](t_zev_filehandle rw) { char b[4]; t_zev_size n = 4; arm(); return sysfile_read(rw, &n, b) != 0 && n == 0; }},
        {"write", [&](t_zev_filehandle rw) { t_zev_size n = 3; arm(); return sysfile_write(rw, &n, "abc") != 0 && n == 0; }},
        {"cut", [&](t_zev_filehandle rw) { arm(); return sysfile_seteof(rw, 2) != 0; }},
        {"rename", [&](t_zev_filehandle) { arm(); return path_renamefile("new", path_, "old") != 0; }},
        {"remove", [&](t_zev_filehandle) { arm(); return path_deletefile("old", path_) != 0; }},
        {"copy", [&](t_zev_filehandle rw) {
             // Opened before arming, which puts the first fault point inside the copy itself.
             t_zev_filehandle dst = nullptr;
             path_opensysfile("new", path_, &dst, ZEV_PERM_READWRITE);
             arm();
             bool failed = sysfile_spoolcopy(rw, dst, 8) != 0;
             sysfile_close(dst);
             return failed;
         }},
    };
    for (const op& o : ops) {
        // Both files are written afresh for each operation, so one that did damage cannot make the
        // next one fail.
        put("old", "old text");
        put("new", "new text");
        t_zev_filehandle rw = nullptr;
        ASSERT_EQ(path_opensysfile("old", path_, &rw, ZEV_PERM_READWRITE), 0);
        EXPECT_TRUE(o.fails(rw)) << o.what;
        // Shows that the armed fault caused the failure; creating over an existing file, for one,
        // could be refused for another reason.
        EXPECT_EQ(fault_fired(fault_kind::file), 1) << o.what;
        fault_disarm();
        sysfile_close(rw);
        EXPECT_EQ(listing(), "new old") << o.what;
        EXPECT_EQ(get("old"), "old text") << o.what;
        EXPECT_EQ(get("new"), "new text") << o.what;
        // The name has no extension, so 0 means that the failed create over it stored no vSto
        // code.
        EXPECT_EQ(type_of("old", path_), 0u) << o.what;
    }
}

TEST_F(file_test, dictionaries_round_trip_through_files_and_a_failed_write_keeps_the_old_file) {
    // Covers an integer, a float, a string, a null, nested dictionaries and a key containing
    // \"::\", each of which has to come back equal.
    const char* first = R"({"vexilstorage":{"name":"s","slots":{"1":{"id":1,"data":{"a::b":[1,2.5,"x"],"c":null}}}}})";
    t_dictionary* d = dictionary_fromjson(first, nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(dictionary_write(d, "p.json", path_), 0);
    t_dictionary* back = nullptr;
    ASSERT_EQ(dictionary_read("p.json", path_, &back), 0);
    EXPECT_TRUE(dict_equal(d, back));
    object_free(back);
    t_zev_fileinfo info{fourcc("vSto")};
    path_setfileinfo("p.json", path_, &info);
    std::string old_text = get("p.json");
    std::filesystem::permissions(full("p.json"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    t_dictionary* second = dictionary_fromjson(R"({"other":[3,4]})", nullptr);
    // Tries each fault point of a write without knowing how many there are. If a write has k of
    // them, rounds 1 to k fail and must keep the old text, and round k + 1 fires nothing, succeeds
    // and ends the loop.
    for (long n = 1;; ++n) {
        fault_arm(fault_kind::file, n);
        t_zev_err err = dictionary_write(second, "p.json", path_);
        bool fired = fault_fired(fault_kind::file) > 0;
        fault_disarm();
        if (!fired) {
            EXPECT_EQ(err, 0);
            break;
        }
        EXPECT_NE(err, 0) << n;
        EXPECT_EQ(get("p.json"), old_text) << n;
        EXPECT_EQ(listing(), "p.json") << n;  // no temporary file left behind
        // Ends the test at round 10, should the fault go on firing in every round.
        ASSERT_LT(n, 10);
    }
    EXPECT_EQ(get("p.json"), dictionary_tojson(second));
    EXPECT_EQ(type_of("p.json", path_), fourcc("vSto"));  // rewriting keeps the stored code
    EXPECT_EQ(std::filesystem::status(full("p.json")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_NE(dictionary_write(second, "p.json", 31000), 0);
    EXPECT_NE(dictionary_write(second, "../p.json", path_), 0);
    object_free(second);
    object_free(d);

    put("x.xml", "<?xml version=\"1.0\"?><vexilstorage/>");
    for (const char* name : {"x.xml", "missing.json", "../p.json"}) {
        // Starts as a non-null pointer to show that a failed read sets it to null; nothing is read
        // through it.
        back = reinterpret_cast<t_dictionary*>(&info);
        EXPECT_NE(dictionary_read(name, path_, &back), 0) << name;
        EXPECT_EQ(back, nullptr) << name;
    }
    for (long n = 1; n <= 2; ++n) {  // the open, then the read
        fault_arm(fault_kind::file, n);
        back = nullptr;
        EXPECT_NE(dictionary_read("p.json", path_, &back), 0) << n;
        EXPECT_EQ(back, nullptr);
        fault_disarm();
    }
}

}  // namespace
