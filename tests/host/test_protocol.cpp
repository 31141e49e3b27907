// The naming of patchers that the bubbling protocol builds path names from, and which
// boxes it offers clients to.
#include <gtest/gtest.h>

#include <zev/protocol.h>

#include "core_fixture.h"

namespace {

TEST(protocol, title_extensions) {
    struct { const char *title, *cut; } cases[] = {
        {"voice.zvt", "voice"}, {"voice.ZVT", "voice"}, {"voice.abc", "voice.abc"}, {"voice", "voice"},
        {"a.b.help", "a.b"},    {"x.JS", "x"},          {".xml", ""},             {"v.java", "v"},
    };
    for (auto& c : cases) EXPECT_EQ(title_cut_extension(c.title), c.cut) << c.title;
}

// Box classes that take every offer and log it with the number of levels: "taker_a"
// and "taker_b" alike.
struct t_taker : t_object {
    const char* tag = "";
};

t_class* taker_classes[2] = {};

template <int K>
t_taker* taker_new(t_symbol*, long, t_atom*) {
    auto* x = object_alloc<t_taker>(taker_classes[K]);
    if (x) x->tag = K ? "taker_b" : "taker_a";
    return x;
}

t_zev_long taker_offer(t_taker* x, t_object**, t_symbol**, long n, long) {
    log_event(std::string(x->tag) + " offered " + std::to_string(n));
    return 1;
}

void takers_register() {
    if (taker_classes[0]) return;
    auto make = [](const char* name, t_taker* (*ctor)(t_symbol*, long, t_atom*)) {
        t_class* c = class_new(name, ctor, static_cast<void (*)(t_taker*)>(nullptr));
        class_addmethod(c, taker_offer, "offer", ZEV_PRIVATE);
        class_register(ZEV_CLASS_BOX, c);
        return c;
    };
    taker_classes[0] = make("taker_a", taker_new<0>);
    taker_classes[1] = make("taker_b", taker_new<1>);
}

using protocol_offers = host_core;

TEST_F(protocol_offers, only_boxes_of_registered_storage_classes_are_offered) {
    takers_register();
    protocol_storage_class_add(gensym("taker_a"));
    protocol_storage_class_add(gensym("taker_a"));  // given again: still offered once
    jpatcher_newbox(top, gensym("taker_b"), 0, nullptr, gensym(""), nullptr);  // not a storage class
    jpatcher_newbox(top, gensym("taker_a"), 0, nullptr, gensym(""), nullptr);
    t_probe* client = loose("client");
    take_events();
    protocol_bubble(client, top, gensym("c"), gensym("offer"));
    EXPECT_EQ(take_events(), std::vector<std::string>{"taker_a offered 2"});
    object_free(client);
}

}  // namespace
