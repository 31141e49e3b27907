// :files lists the preset files a plain name reaches: the patcher's folder first, then
// the default folder without the names the first one hides.
#include <zev/file.h>

#include <filesystem>
#include <sstream>

#include "app_fixture.h"
#include "interpreter.h"
#include "support/temp_folder.h"

namespace {

// Fills two temporary folders, makes one the default folder and runs :files with each of them in
// turn as the document's folder. The expected text shows that extensions match in either case,
// that other files and a folder called folder.xml are left out, and that each part is sorted by
// name.
TEST_F(app_fixture, files_lists_the_preset_files_of_both_folders) {
    temp_folder patcher("zevpatcher"), fallback("zevdefault");
    for (const char* name : {"b.json", "a.xml", "same.xml", "notes.txt", "noext"}) patcher.put(name, "x");
    for (const char* name : {"same.xml", "c.JSON", "d.json"}) fallback.put(name, "x");
    std::filesystem::create_directory(fallback.full("folder.xml"));
    load(R"({"patcher": {"boxes": []}})");
    struct case_ {
        const temp_folder* document;
        const char* expected;
    };
    const case_ cases[] = {
        {&patcher, "file patcher a.xml\nfile patcher b.json\nfile patcher same.xml\nfile default c.JSON\n"
                   "file default d.json\n"},
        {&fallback, "file patcher c.JSON\nfile patcher d.json\nfile patcher same.xml\n"},
    };
    path_setdefault(zev_folder_path(fallback.dir.c_str()));
    for (const case_& c : cases) {
        // In the second case the document's folder is the default folder itself, and its files are
        // listed once, as the patcher's.
        zev_set_document_folder(zev_folder_path(c.document->dir.c_str()));
        std::ostringstream out, err;
        zev_interpreter z(top, out, err);
        z.run_line(":files", 1);
        EXPECT_EQ(out.str(), c.expected) << c.document->dir;
        EXPECT_EQ(err.str(), "");
    }
}

}  // namespace
