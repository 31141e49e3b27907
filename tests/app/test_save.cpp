// :save writes a whole document or none: with every allocation and every file call
// failing in turn, the file holds the complete document, or the old one with the save
// said to have failed (the run ending with status 1); nothing leaks either way.
#include <sstream>

#include <zev/fault.h>
#include <zev/file.h>

#include "app_fixture.h"
#include "frame/vexilstorage.h"
#include "interpreter.h"
#include "life/lifecycle.h"
#include "support/temp_folder.h"

namespace {

const char* document = R"({"patcher": {"name": "synth", "boxes": [
    {"class": "vexilstorage", "varname": "presets", "args": ["presets", "@autorestore", 0, "@savemode", 0],
     "saved": {"alias": {"osc::gain": "g"}, "priority": {"freq": 3}, "kept": [1, 2]}},
    {"class": "vexil", "varname": "freq", "value": [440.0]},
    {"class": "patcher", "varname": "osc", "patcher": {"boxes": [
        {"class": "vexil", "varname": "gain", "value": [0.5]}]}}]}})";

class save_test : public app_fixture, public temp_folder {
protected:
    void SetUp() override {
        app_fixture::SetUp();
        vexilstorage_register();
        load(document);
        zev_run_until_idle();
    }
    // Runs :save into doc.json; false when the interpreter took the save as failed.
    bool save(std::string* err) {
        std::ostringstream out, errors;
        zev_interpreter z(top, out, errors);
        z.run_line(":save " + full("doc.json"), 1);
        *err = errors.str();
        return !z.failed();
    }
};

TEST_F(save_test, a_save_that_fails_at_any_point_leaves_the_old_document) {
    std::string err;
    ASSERT_TRUE(save(&err)) << err;
    std::string whole = get("doc.json");
    ASSERT_NE(whole.find("\"g\""), std::string::npos) << whole;     // the storage object's own entries
    ASSERT_NE(whole.find("\"kept\""), std::string::npos) << whole;  // and what the box kept
    for (fault_kind kind : {fault_kind::alloc, fault_kind::file}) {
        bool completed = false;
        for (long n = 1; n < 500 && !completed; ++n) {
            put("doc.json", "old");
            long blocks = sysmem_liveblocks(), objects = zev_live_objects();
            fault_arm(kind, n);
            bool saved = save(&err);
            completed = fault_fired(kind) == 0;
            fault_disarm();
            zev_run_until_idle();
            EXPECT_EQ(sysmem_liveblocks(), blocks) << n;
            EXPECT_EQ(zev_live_objects(), objects) << n;
            EXPECT_EQ(sysfile_open_count(), 0) << n;
            if (saved) {
                EXPECT_EQ(get("doc.json"), whole) << n;
                EXPECT_EQ(err, "") << n;
            } else {
                EXPECT_EQ(get("doc.json"), "old") << n;
                EXPECT_EQ(err.rfind("zev: 1: could not save " + full("doc.json") + ": ", 0), 0u) << n << ": " << err;
            }
            EXPECT_EQ(listing(), "doc.json") << n;
        }
        EXPECT_TRUE(completed);
    }
    console.clear();
}

}  // namespace
