// The patcher walk's seeds, run as tests: each walks a whole patch with the self-checks
// and the model after every step, and aborts with the walk so far on a finding.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "steps.h"
#include "walk.h"

namespace {

std::vector<t_step> steps_of(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<t_step> steps;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        t_step step;
        EXPECT_TRUE(step_parse(line, &step)) << file << ": not a step: " << line;
        steps.push_back(step);
    }
    return steps;
}

TEST(walk, every_seed_walks_clean) {
    std::size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZEV_WALK_SEEDS)) {
        if (entry.path().extension() != ".steps") continue;
        SCOPED_TRACE(entry.path().filename().string());
        walk_run(steps_of(entry.path()), false);
        ++seeds;
    }
    EXPECT_GT(seeds, 0u);
}

TEST(walk, steps_read_back_from_their_text) {
    const char* texts[] = {"presets store 1", "sub::nested copy presets 2 0", ":new zz attrbox @gain 9 @mode 9",
                           "presets setstoredvalue \"a b\" NaN 1 2 3", "fail 5", ":edit storage presets num 1 0"};
    for (const char* text : texts) {
        t_step step;
        ASSERT_TRUE(step_parse(text, &step)) << text;
        EXPECT_EQ(step_text(step), text);
        std::vector<std::uint8_t> bytes = steps_encode({step});
        std::vector<t_step> back = steps_decode(bytes.data(), bytes.size(), 48);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(step_text(back[0]), text);
    }
}

}  // namespace
