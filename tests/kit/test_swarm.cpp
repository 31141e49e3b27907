// swarm~: its voices, where they sit, how they are numbered and found, and their end.
#include <zev/document.h>
#include <zev/protocol.h>

#include "kit_fixture.h"

namespace {

using swarm_test = kit_fixture;

// Voices are numbered from 1 but looked up from 0, so voice 3 is asked for as index 2.
t_object* voice_of(t_object* box, long n) {
    long index = n - 1;
    return object_subpatcher(jbox_get_object(box), &index, nullptr);
}

TEST_F(swarm_test, voices_answer_for_their_container) {
    t_object* b = make("swarm~", "3", "synth");
    t_object* c = jbox_get_object(b);
    for (long n = 1; n <= 3; ++n) {
        t_object* v = voice_of(b, n);
        ASSERT_NE(v, nullptr) << n;
        // Unlike the inner patcher of a patcher box, a voice names no box of its own; its
        // container is found through getassoc instead.
        EXPECT_EQ(jpatcher_get_box(v), nullptr) << n;
        EXPECT_EQ(jpatcher_get_parentpatcher(v), top) << n;
        t_object* assoc = nullptr;
        object_method(v, gensym("getassoc"), &assoc);
        EXPECT_EQ(assoc, c) << n;
        // getindex is the inverse of voice_of and answers from 1, which leaves 0 free to mean a
        // patcher that is not one of the voices, as checked below with top.
        EXPECT_EQ(object_method(c, gensym("getindex"), v), n) << n;
    }
    EXPECT_EQ(voice_of(b, 4), nullptr);
    EXPECT_EQ(object_method(c, gensym("getindex"), top), 0);
    t_object* parent = nullptr;
    object_method(c, gensym("parentpatcher"), &parent);
    EXPECT_EQ(parent, top);
    // The name joins the box's variable name and the voice number.
    EXPECT_EQ(patcher_name(voice_of(b, 3)), gensym("synth.3"));

    t_object* gain = make("numbox", "", "gain", voice_of(b, 2));
    // The same path form with another number finds nothing, so a box added to voice 2 is not
    // visible in voice 1.
    EXPECT_EQ(jpatcher_resolvebox(top, gensym("synth.2::gain"), nullptr), gain);
    EXPECT_EQ(jpatcher_resolvebox(top, gensym("synth.1::gain"), nullptr), nullptr);
}

TEST_F(swarm_test, the_count_comes_from_the_document_or_the_first_argument) {
    // Without an argument there is one voice: the first exists and the second does not.
    EXPECT_NE(voice_of(make("swarm~"), 1), nullptr);
    EXPECT_EQ(voice_of(make("swarm~"), 2), nullptr);
    EXPECT_EQ(voice_of(make("swarm~", "0"), 2), nullptr);
    EXPECT_NE(voice_of(make("swarm~", "2"), 2), nullptr);

    // The document gives a count of 2 but a single patcher description, and the loop below expects
    // both voices to be filled from it, each with its own numbox holding 5.
    t_document_patcher doc;
    std::string error;
    ASSERT_TRUE(document_parse(R"({"patcher": {"boxes": [{"class": "swarm~", "voices": 2,
        "patcher": {"title": "voice.zvt", "boxes": [{"class": "numbox", "varname": "gain", "value": [5]}]}}]}})",
                               &doc, &error))
        << error;
    t_object* loaded = document_load(doc);
    ASSERT_NE(loaded, nullptr);
    t_object* b = jpatcher_get_firstobject(loaded);
    for (long n = 1; n <= 2; ++n) {
        t_object* v = voice_of(b, n);
        ASSERT_NE(v, nullptr) << n;
        EXPECT_EQ(jpatcher_get_title(v), gensym("voice.zvt")) << n;
        EXPECT_EQ(value_text(jbox_get_object(jpatcher_resolvebox(v, gensym("gain"), nullptr))), "5") << n;
    }
    EXPECT_EQ(voice_of(b, 3), nullptr);
    // Named after the title, as a storage object would name it.
    EXPECT_EQ(patcher_name(voice_of(b, 2)), gensym("voice.2"));
    EXPECT_EQ(jbox_get_varname(b), gensym("voice"));
    // A loaded patcher is separate from top, so the test has to close it.
    jpatcher_close(loaded);
}

TEST_F(swarm_test, deleting_the_container_frees_its_voices) {
    long before = zev_live_objects();
    t_object* b = make("swarm~", "2", "synth");
    // The client sits in the last voice, so its "free" line shows that the clean-up goes past the
    // first one.
    t_object* client = make("vexil", "", "gain", voice_of(b, 2));
    t_watcher* w = watch(client);
    jbox_delete(b);
    EXPECT_EQ(w->heard, std::vector<std::string>{"free from box"});
    object_free(w);
    watchers.clear();
    EXPECT_EQ(zev_live_objects(), before);
}

}  // namespace
