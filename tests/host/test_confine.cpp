// Confined pathnames: only the document folder and the default folder are reached.
#include "file_fixture.h"

namespace {

// Takes the folder helpers of file_test as they are and adds nothing.
class confine_test : public file_test {};

TEST_F(confine_test, pathnames_reach_the_search_path_only) {
    short document = subfolder("doc"), fallback = subfolder("default"), other = subfolder("other");
    // The folder numbers must not be 0, because the table below uses 0 for a refused pathname.
    ASSERT_TRUE(document && fallback && other);
    zev_set_document_folder(document);
    path_setdefault(fallback);
    zev_confine_files(true);
    struct confine_case {
        std::string pathname;
        short folder;  // 0: refused
    };
    // A ".." is judged by where it leads: "doc/../other" is refused and "doc/../doc" is let
    // through. A bare file name lands in the default folder.
    const confine_case cases[] = {
        {full("doc") + "/a.json", document},
        {full("default") + "/a.json", fallback},
        {"a.json", fallback},
        {full("other") + "/a.json", 0},
        {full("doc") + "/../other/a.json", 0},
        {full("doc") + "/../doc/a.json", document},
        {"/a.json", 0},
    };
    for (const auto& c : cases) {
        // Starts at -1, so a refusal has to write the 0 itself.
        short path = -1;
        char name[max_path_chars];
        t_zev_err err = path_frompotentialpathname(c.pathname.c_str(), &path, name);
        EXPECT_EQ(err == ZEV_ERR_NONE, c.folder != 0) << c.pathname;
        EXPECT_EQ(path, c.folder) << c.pathname;
    }
    // The reset must lift the confinement, or it would carry over into later tests.
    zev_reset();
    EXPECT_FALSE(zev_files_confined());
}

}  // namespace
