// Suggestions for orphans: nearest by edit distance, within reach, among few clients and
// among many (where only clients sharing a part of the path are tried).
#include <gtest/gtest.h>

#include <string>

#include "suggest.h"

namespace {

std::vector<t_symbol*> symbols(std::initializer_list<const char*> names) {
    std::vector<t_symbol*> out;
    for (const char* n : names) out.push_back(gensym(n));
    return out;
}

// An empty list gives "", which the tables below use for no suggestion.
std::string joined(const std::vector<t_symbol*>& v) {
    std::string out;
    for (t_symbol* s : v) out += (out.empty() ? "" : " ") + std::string(s->s_name);
    return out;
}

TEST(suggest, edit_distance_and_its_limit) {
    EXPECT_EQ(edit_distance("osc::freq", "osc::frequency"), 5u);
    EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
    EXPECT_EQ(edit_distance("", "abc"), 3u);
    EXPECT_EQ(edit_distance("same", "same"), 0u);
    // The true distance is 6. With a limit of 2 the answer is 3, one more than the limit, which
    // says no more than that it is too far.
    EXPECT_EQ(edit_distance("abcdef", "uvwxyz", 2), 3u);
}

TEST(suggest, nearest_clients_within_reach) {
    path_suggester s(symbols({"osc::frequency", "voice::gain", "voice::pan", "wave", "lfo::rate", "lfo::rates"}));
    // Only the clients at the smallest distance are answered, and ties all of them: lfo::ratez is
    // one edit from both lfo::rate and lfo::rates, while lfo::rat is one from the first and two
    // from the second. mode is three edits from wave, too far for so short a name.
    struct {
        const char* orphan;
        const char* want;
    } cases[] = {
        {"osc::freq", "osc::frequency"},
        {"osc::gain", "voice::gain"},
        {"lfo::rat", "lfo::rate"},
        {"lfo::ratez", "lfo::rate lfo::rates"},
        {"mode", ""},
        {"x", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(joined(s.nearest(c.orphan)), c.want) << c.orphan;
}

TEST(suggest, among_many_clients_those_sharing_a_part) {
    // 5000 clients of two parts and one of a single part. osc7::param42 is three edits from
    // voice7::param42, with which it shares the part param42. mastr equals no whole part of any
    // path, yet master must be found.
    std::vector<t_symbol*> clients;
    for (int p = 0; p < 50; ++p)
        for (int c = 0; c < 100; ++c) clients.push_back(gensym("voice" + std::to_string(p) + "::param" + std::to_string(c)));
    clients.push_back(gensym("master"));
    path_suggester s(clients);
    EXPECT_EQ(joined(s.nearest("osc7::param42")), "voice7::param42");
    EXPECT_EQ(joined(s.nearest("mastr")), "master");
}

}  // namespace
