// zev's prompt: what Tab offers, and the history file.
#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "life/lifecycle.h"
#include "prompt.h"

namespace {

// The first numbox is named fine and the second has no varname, so only the first can be offered.
// The boxes inside osc are reached by their path, as in osc::gain.
class prompt_test : public app_fixture {
protected:
    void SetUp() override {
        app_fixture::SetUp();
        load(R"({"patcher": {"boxes": [
            {"class": "vexil", "varname": "freq"},
            {"class": "numbox", "varname": "fine"},
            {"class": "numbox"},
            {"class": "patcher", "varname": "osc", "patcher": {"boxes": [
                {"class": "vexil", "varname": "gain"}, {"class": "vexil", "varname": "glide"}]}}]}})");
    }
};

using words = std::vector<std::string>;

TEST_F(prompt_test, completes_what_may_stand_there) {
    struct completion_case {
        const char* line;  // the text before the word
        const char* word;
        words expected;
    };
    // The offers are compared as ordered lists, so their sorting is tested too. In the last case
    // prompt_words_before drops ":print freq" at the semicolon, so "osc::gl" is completed as the
    // first word of a line and gives osc::glide.
    const completion_case cases[] = {
        {"", "f", {"fine", "freq"}},
        {"", "osc::g", {"osc::gain", "osc::glide"}},
        {"", ":pr", {":print"}},
        {"", ":s", {":save", ":set", ":show"}},
        {":print ", "osc::ga", {"osc::gain"}},
        {":show ", "", {"clients", "storage"}},
        {":show storage ", "o", {"osc", "osc::gain", "osc::glide"}},
        {":thread ", "s", {"scheduler"}},
        {"", ":u", {":undo", ":undolimit"}},
        {":redo ", "", {}},  // no storage object here
        {":table ", "", {}},
        {"freq ", "def", {"default_active", "default_interp", "default_priority"}},
        {"freq ", "l", {"list"}},
        {"freq 1 ", "", {}},
        {"nobox ", "", {}},
        {":print freq ; ", "osc::gl", {"osc::glide"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(prompt_complete(top, prompt_words_before(c.line), c.word), c.expected) << c.line << c.word;
}

TEST_F(prompt_test, messages_are_the_public_ones) {
    // An empty word filters nothing out. The test looks for single names instead of comparing the
    // whole list, so a message added to the class later does not break it.
    words offered = prompt_complete(top, {"freq"}, "");
    EXPECT_NE(std::find(offered.begin(), offered.end(), "int"), offered.end());
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "getvalueof"), offered.end()) << "a private method";
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "anything"), offered.end());
}

// The directives that act on a storage object offer only storage objects.
TEST_F(prompt_test, storage_directives_offer_storage_objects) {
    vexilstorage_register();
    // The patch from SetUp has no storage object, so it is closed and another takes its place as
    // top. The class has to be registered before load meets its name.
    jpatcher_close(top);
    // Both names begin with p, so pitch would be offered as well if the word alone decided.
    load(R"({"patcher": {"boxes": [
        {"class": "vexilstorage", "varname": "presets", "args": ["presets", "@autorestore", 0, "@savemode", 0]},
        {"class": "vexil", "varname": "pitch"}]}})");
    zev_run_until_idle();
    for (const char* line : {":undo ", ":redo ", ":fade "})
        EXPECT_EQ(prompt_complete(top, prompt_words_before(line), "p"), words{"presets"}) << line;
}

// The word still being typed is left out, so ":print fr" gives the same as ":print ". A semicolon
// starts a new command, and what stands before it is dropped.
TEST(prompt, words_before_the_cursor) {
    EXPECT_EQ(prompt_words_before(""), words{});
    EXPECT_EQ(prompt_words_before(":print "), words{":print"});
    EXPECT_EQ(prompt_words_before(":print fr"), words{":print"});
    EXPECT_EQ(prompt_words_before("a b ; c "), words{"c"});
}

TEST(prompt, history_round_trip_keeps_the_last_lines) {
    zev_reset();
    // The process id keeps two runs at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("zev-history-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string file = (dir / ".zev_history").string();
    words lines;
    for (std::size_t i = 0; i < prompt_history_max + 5; ++i) lines.push_back("line " + std::to_string(i));
    ASSERT_TRUE(prompt_history_write(file, {"old"}));
    std::filesystem::create_symlink(file, dir / "link");
    ASSERT_TRUE(prompt_history_write(file, lines));
    words back = prompt_history_read(file);
    ASSERT_EQ(back.size(), prompt_history_max);
    EXPECT_EQ(back.front(), "line 5");
    EXPECT_EQ(back.back(), lines.back());
    // The history file and the link are the two entries expected; a third would be something the
    // write left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2) << "no temporary file left";
    EXPECT_FALSE(prompt_history_write((dir / "no" / "such" / "folder").string(), lines));
    // A missing file reads as an empty history, not as an error.
    EXPECT_EQ(prompt_history_read((dir / "none").string()), words{});
    std::filesystem::remove_all(dir);
    zev_reset();
}

}  // namespace
