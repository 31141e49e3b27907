// Replacing a file as a whole: through links and over names, with the permissions of
// the file replaced, passing over anything planted in the folder, and failing at every
// fault point with the file as it was and nothing left beside it.
#include <sys/stat.h>

#include <filesystem>

#include "file_fixture.h"
#include "sysfile.h"
#include "zev/fault.h"

namespace {

namespace fs = std::filesystem;

class file_replace : public file_test {
protected:
    short write(const char* name, const std::string& text, short how = REPLACE_THROUGH_LINKS) {
        t_zev_filehandle fh = nullptr;
        if (short err = path_replacesysfile(name, path_, fourcc("vSto"), &fh, how)) return err;
        t_zev_size n = text.size();
        if (short err = static_cast<short>(sysfile_write(fh, &n, text.data()))) {
            sysfile_close(fh);
            return err;
        }
        return sysfile_commit(fh);
    }
    void link(const std::string& name, const std::string& target) const { fs::create_symlink(target, full(name)); }
    bool is_link(const std::string& name) const { return fs::is_symlink(fs::symlink_status(full(name))); }
    void planted_names_are_passed_over();
    void faults_keep_the_old_file();
};

TEST_F(file_replace, a_link_stays_and_the_file_it_leads_to_is_replaced) {
    subfolder("shared");
    put("shared/real.xml", "old");
    link("out.xml", "shared/real.xml");
    link("hop.xml", "out.xml");
    EXPECT_EQ(write("hop.xml", "new"), 0);
    EXPECT_TRUE(is_link("out.xml") && is_link("hop.xml"));
    EXPECT_EQ(get("shared/real.xml"), "new");
    EXPECT_EQ(listing(), "hop.xml out.xml shared");

    // A name replaced as a name: the link goes, its target stays as it was.
    EXPECT_EQ(write("out.xml", "own", REPLACE_NAME), 0);
    EXPECT_FALSE(is_link("out.xml"));
    EXPECT_EQ(get("out.xml"), "own");
    EXPECT_EQ(get("shared/real.xml"), "new");

    link("dangling.xml", "shared/made.xml");  // a link to nothing yet makes its file
    EXPECT_EQ(write("dangling.xml", "made"), 0);
    EXPECT_EQ(get("shared/made.xml"), "made");
    link("loop.xml", "loop.xml");
    EXPECT_EQ(write("loop.xml", "x"), ELOOP);
}

TEST_F(file_replace, the_new_version_keeps_the_permissions_and_refuses_what_it_may_not_write) {
    put("p.json", "old");
    fs::permissions(full("p.json"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(write("p.json", "new"), 0);
    EXPECT_EQ(fs::status(full("p.json")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    subfolder("dir");
    EXPECT_EQ(write("dir", "x"), EISDIR);
    // Renaming over a FIFO would unlink it: it is refused as what it is.
    ASSERT_EQ(::mkfifo(full("fifo").c_str(), 0600), 0);
    EXPECT_EQ(write("fifo", "x"), ZEV_FILE_NOT_REGULAR);
    EXPECT_TRUE(fs::is_fifo(full("fifo")));
    EXPECT_EQ(zev_file_error_text(ZEV_FILE_NOT_REGULAR), "not a regular file");
    EXPECT_EQ(zev_file_error_text(EISDIR), "Is a directory");
    EXPECT_EQ(write("../p.json", "x"), EINVAL);
    t_zev_filehandle fh = nullptr;
    EXPECT_EQ(path_opensysfile("p.json", path_, &fh, ZEV_PERM_READ), 0);
    EXPECT_EQ(sysfile_commit(fh), EINVAL);  // a plain file is no replacement; closed all the same
    if (::geteuid() != 0) {  // root may write anything
        fs::permissions(full("p.json"), fs::perms::owner_read);
        EXPECT_EQ(write("p.json", "newer"), EACCES);
        EXPECT_EQ(get("p.json"), "new");
    }
    EXPECT_EQ(listing(), "dir fifo p.json");
}

// Links planted at the names a temporary file would take are passed over: no file
// outside the one written changes, and neither does a link. Both ways of starting a
// replacement are tried: an anonymous file, and a named one where there is none.
TEST_F(file_replace, names_planted_in_the_folder_are_never_opened) {
    for (bool anonymous : {true, false}) {
        zev::file_detail::replace_anonymously(anonymous);
        planted_names_are_passed_over();
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    }
    zev::file_detail::replace_anonymously(true);
}

void file_replace::planted_names_are_passed_over() {
    subfolder("victims");
    path_temporaryseed(99);
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back(path_temporaryname());
    path_temporaryseed(99);
    for (std::size_t i = 0; i < names.size(); ++i) {
        put("victims/" + std::to_string(i), "victim");
        link(names[i], full("victims/" + std::to_string(i)));
    }
    put("taken", "mine");
    link("exists.json", "taken");
    EXPECT_EQ(write("out.json", "new"), 0);
    path_temporaryseed(0);
    EXPECT_EQ(get("out.json"), "new");
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(get("victims/" + std::to_string(i)), "victim") << i;
        EXPECT_TRUE(is_link(names[i])) << i;
    }
    // Nor does a create open what is there: a file, or a link to one.
    t_zev_filehandle fh = nullptr;
    EXPECT_EQ(path_createsysfile("exists.json", path_, 0, &fh), EEXIST);
    EXPECT_EQ(path_createsysfile("taken", path_, 0, &fh), EEXIST);
    EXPECT_EQ(get("taken"), "mine");
}

// A link moved by a rename is moved as a link: its target keeps its text and mode.
TEST_F(file_replace, a_rename_moves_links_as_links) {
    put("target", "t");
    fs::permissions(full("target"), fs::perms::owner_read | fs::perms::owner_write);
    put("b", "b");
    fs::permissions(full("b"), fs::perms::all);
    link("a", "target");
    EXPECT_EQ(path_renamefile("a", path_, "b"), 0);
    EXPECT_TRUE(is_link("b"));
    EXPECT_EQ(fs::status(full("target")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    put("c", "c");
    EXPECT_EQ(path_renamefile("c", path_, "b"), 0);  // a link at the new name is replaced itself
    EXPECT_EQ(get("b"), "c");
    EXPECT_EQ(get("target"), "t");
}

// Each fault point of a replacement, failing outright or part way, leaves the file as
// it was and nothing else in the folder; a closed, uncommitted replacement likewise.
TEST_F(file_replace, every_fault_point_keeps_the_old_file) {
    for (bool anonymous : {true, false}) {
        zev::file_detail::replace_anonymously(anonymous);
        faults_keep_the_old_file();
    }
    zev::file_detail::replace_anonymously(true);
}

void file_replace::faults_keep_the_old_file() {
    std::string big(200000, 'n');
    for (fault_effect effect : {fault_effect::fail, fault_effect::partial}) {
        for (long n = 1;; ++n) {
            put("p.xml", "old");
            fault_arm(fault_kind::file, n, false, effect);
            short err = write("p.xml", big);
            bool fired = fault_fired(fault_kind::file) > 0;
            fault_disarm();
            EXPECT_EQ(listing(), "p.xml") << n;
            if (!fired) {
                EXPECT_EQ(err, 0);
                EXPECT_EQ(get("p.xml"), big);
                break;
            }
            EXPECT_NE(err, 0) << n;
            EXPECT_EQ(get("p.xml"), "old") << n;
            ASSERT_LT(n, 10);
        }
    }
    t_zev_filehandle fh = nullptr;
    ASSERT_EQ(path_replacesysfile("p.xml", path_, 0, &fh), 0);
    t_zev_size count = 3;
    sysfile_write(fh, &count, "abc");
    sysfile_close(fh);
    EXPECT_EQ(get("p.xml"), big);
    EXPECT_EQ(listing(), "p.xml");

    // A partial fault writes the first half of what it was given, then says the disk is full.
    ASSERT_EQ(path_replacesysfile("p.xml", path_, 0, &fh), 0);
    fault_arm(fault_kind::file, 1, false, fault_effect::partial);
    count = 10;
    EXPECT_EQ(sysfile_write(fh, &count, "0123456789"), ENOSPC);
    EXPECT_EQ(count, 5u);
    sysfile_close(fh);
}

// A program writing where it is told, by pathname, gets the same replacement.
TEST_F(file_replace, a_pathname_is_replaced_like_a_name_in_a_folder) {
    put("out.steps", "an old version that is longer");
    subfolder("shared");
    put("shared/real.steps", "old");
    link("hop.steps", "shared/real.steps");
    EXPECT_EQ(zev_writefile(full("out.steps").c_str(), "new", 3), 0);
    EXPECT_EQ(get("out.steps"), "new");
    EXPECT_EQ(zev_writefile(full("hop.steps").c_str(), "through", 7), 0);
    EXPECT_TRUE(is_link("hop.steps"));
    EXPECT_EQ(get("shared/real.steps"), "through");
    EXPECT_EQ(zev_writefile(full("none/x.steps").c_str(), "x", 1), ENOENT);
    EXPECT_EQ(zev_writefile((full("shared") + "/").c_str(), "x", 1), EINVAL);
    EXPECT_EQ(listing(), "hop.steps out.steps shared");
}

}  // namespace
