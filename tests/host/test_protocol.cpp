// The naming of patchers that the bubbling protocol builds path names from.
#include <gtest/gtest.h>

#include <zev/protocol.h>

namespace {

TEST(protocol, title_extensions) {
    struct { const char *title, *cut; } cases[] = {
        {"voice.zvt", "voice"}, {"voice.ZVT", "voice"}, {"voice.abc", "voice.abc"}, {"voice", "voice"},
        {"a.b.help", "a.b"},    {"x.JS", "x"},          {".xml", ""},             {"v.java", "v"},
    };
    for (auto& c : cases) EXPECT_EQ(title_cut_extension(c.title), c.cut) << c.title;
}

}  // namespace
