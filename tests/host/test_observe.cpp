// Registration and observation: names, attaching once, what a box's observers hear,
// free before the destructor, and notify callbacks that detach or free observers.
#include "core_fixture.h"

namespace {

// Records who hears what, and in which order, when objects are notified, detached or freed. Probes
// write a line for a notify they get, for their free and for their destructor; take_events hands
// over the lines and empties the log, so an expectation covers only what happened since the last
// take. A line such as "wo notify modified o" gives the observer, the message and the sender, with
// a box as sender shown in brackets.
class observe : public host_core {};

TEST_F(observe, registration_keeps_one_object_per_name) {
    t_probe* a = loose("a");
    t_probe* b = loose("b");
    EXPECT_EQ(object_register(ZEV_CLASS_BOX, gensym("n"), a), a);
    // The return value is the holder of the name, so a caller learns that its own object was
    // turned down by comparing the two pointers.
    EXPECT_EQ(object_register(ZEV_CLASS_BOX, gensym("n"), b), a);  // taken: b stays unregistered
    EXPECT_EQ(object_findregisteredbyptr(nullptr, nullptr, b), ZEV_ERR_GENERIC);
    t_symbol* space = nullptr;
    t_symbol* name = nullptr;
    EXPECT_EQ(object_findregisteredbyptr(&space, &name, a), ZEV_ERR_NONE);
    EXPECT_EQ(space, ZEV_CLASS_BOX);
    EXPECT_EQ(name, gensym("n"));
    EXPECT_EQ(object_findregistered(ZEV_CLASS_BOX, gensym("n")), a);
    EXPECT_EQ(object_findregistered(ZEV_CLASS_NOBOX, gensym("n")), nullptr);
    // The subject is looked up by name and so must be registered; the observer b need not be. Once
    // a is unregistered, the same call finds nothing and returns null.
    EXPECT_EQ(object_attach(ZEV_CLASS_BOX, gensym("n"), b), a);
    EXPECT_TRUE(object_isattached(b, a));
    EXPECT_EQ(object_unregister(a), ZEV_ERR_NONE);
    EXPECT_EQ(object_unregister(a), ZEV_ERR_GENERIC);
    EXPECT_EQ(object_attach(ZEV_CLASS_BOX, gensym("n"), b), nullptr);
    object_free(a);
    EXPECT_EQ(object_findregistered(ZEV_CLASS_BOX, gensym("n")), nullptr);
    object_free(b);
}

TEST_F(observe, attaching_twice_keeps_one_attachment_and_boxes_relay) {
    t_object* bx = box("o", "obj");
    t_probe* o = probe(bx);
    t_probe* on_object = loose("wo");
    t_probe* on_box = loose("wb");
    EXPECT_EQ(object_attach_byptr_register(on_object, o, ZEV_CLASS_BOX), ZEV_ERR_NONE);
    EXPECT_EQ(object_attach_byptr_register(on_object, o, ZEV_CLASS_BOX), ZEV_ERR_NONE);
    EXPECT_EQ(object_attach_byptr_register(on_box, bx, ZEV_CLASS_BOX), ZEV_ERR_NONE);
    EXPECT_EQ(object_findregisteredbyptr(nullptr, nullptr, o), ZEV_ERR_NONE);  // registered on the way
    // One notify takes two routes: to o's own observers with o as sender, then to the observers of
    // its box with the box as sender.
    object_notify(o, notify_symbols().modified, nullptr);
    EXPECT_EQ(take_events(), (std::vector<std::string>{"wo notify modified o", "wb notify modified [obj]"}));

    // Attachments are not counted: one detach undoes both attach calls, and the next one reports
    // an error.
    EXPECT_EQ(object_detach_byptr(on_object, o), ZEV_ERR_NONE);
    EXPECT_EQ(object_detach_byptr(on_object, o), ZEV_ERR_GENERIC);
    object_notify(o, notify_symbols().modified, nullptr);
    EXPECT_EQ(take_events(), std::vector<std::string>{"wb notify modified [obj]"});

    t_probe* gone = loose("gone");
    object_free(gone);
    EXPECT_EQ(object_attach_byptr_register(on_object, gone, ZEV_CLASS_BOX), ZEV_ERR_INVALID_PTR);
    EXPECT_FALSE(object_isattached(on_object, gone));
    object_free(on_object);
    object_free(on_box);
}

TEST_F(observe, a_box_heard_unobserved_relays_once_observed_or_replaced) {
    t_object* bx = box("o", "obj");
    t_probe* o = probe(bx);
    t_object* other = box("p", "other");
    t_probe* wb = loose("wb");
    object_attach_byptr_register(wb, other, ZEV_CLASS_BOX);
    object_notify(o, notify_symbols().modified, nullptr);  // nobody observes o's box
    EXPECT_TRUE(take_events().empty());
    // Another box stored as o's box is the one told from then on.
    object_obex_store(o, gensym("#B"), other);
    object_notify(o, notify_symbols().modified, nullptr);
    EXPECT_EQ(take_events(), std::vector<std::string>{"wb notify modified [other]"});
    // wb still observes other here but not bx, so the silence shows that the relay follows the
    // stored box back.
    object_obex_store(o, gensym("#B"), bx);
    object_notify(o, notify_symbols().modified, nullptr);
    EXPECT_TRUE(take_events().empty());
    object_attach_byptr_register(wb, bx, ZEV_CLASS_BOX);
    object_notify(o, notify_symbols().modified, nullptr);
    EXPECT_EQ(take_events(), std::vector<std::string>{"wb notify modified [obj]"});
    EXPECT_EQ(zev_check(), "");
    // The attachment to other is untouched by this, which is why wb hears again below without
    // being attached anew.
    object_detach_byptr(wb, bx);
    object_notify(o, notify_symbols().modified, nullptr);
    EXPECT_TRUE(take_events().empty());
    // A box stored as o's box and then deleted on its own is told nothing more.
    object_obex_store(o, gensym("#B"), other);
    object_notify(o, notify_symbols().modified, nullptr);
    EXPECT_EQ(take_events(), std::vector<std::string>{"wb notify modified [other]"});
    jbox_delete(other);
    take_events();
    object_notify(o, notify_symbols().modified, nullptr);
    EXPECT_TRUE(take_events().empty());
    object_obex_store(o, gensym("#B"), bx);
    object_free(wb);
}

TEST_F(observe, deleting_a_box_tells_both_sides_before_the_destructor) {
    t_object* bx = box("o", "obj");
    t_probe* o = probe(bx);
    t_probe* wo = loose("wo");
    t_probe* wb = loose("wb");
    object_attach_byptr_register(wo, o, ZEV_CLASS_BOX);
    object_attach_byptr_register(wb, bx, ZEV_CLASS_BOX);
    // The box takes its object along, and wb hears one free, the box's. In a later test the object
    // is freed first and wb hears two.
    jbox_delete(bx);
    EXPECT_EQ(take_events(), (std::vector<std::string>{"wo notify free o", "wb notify free [obj]", "o free",
                                                       "o dtor"}));
    EXPECT_EQ(jpatcher_get_boxcount(top), 0);
    // The observers' links went with the object and the box.
    object_notify(wo, notify_symbols().modified, nullptr);
    EXPECT_TRUE(take_events().empty());
    object_free(wo);
    object_free(wb);
}

TEST_F(observe, a_notify_may_detach_or_free_other_observers) {
    t_probe* subject = loose("s");
    t_probe* a = loose("a");
    t_probe* b = loose("b");
    t_probe* c = loose("c");
    for (t_probe* w : {a, b, c}) object_attach_byptr_register(w, subject, ZEV_CLASS_BOX);
    // a hears first, so b is detached while the notify is under way. b was an observer when it
    // began, yet it is passed over, and c behind it is still reached.
    a->detach_on_notify = b;  // a detaches b from the subject
    object_notify(subject, notify_symbols().modified, nullptr);
    EXPECT_EQ(take_events(), (std::vector<std::string>{"a notify modified s", "c notify modified s"}));

    // A new attachment goes to the end, so the order is now a, c, b. That b hears the next notify
    // shows that detach_on_notify works only once.
    object_attach_byptr_register(b, subject, ZEV_CLASS_BOX);
    a->free_on_notify = c;  // a frees c, which came before b in the snapshot
    // c's free and destructor run inside a's callback, before c's turn; the walk has to skip the
    // dead object and still reach b.
    object_notify(subject, notify_symbols().modified, nullptr);
    EXPECT_EQ(take_events(), (std::vector<std::string>{"a notify modified s", "c free", "c dtor",
                                                       "b notify modified s"}));

    // An observer that is freed stops hearing; the subject's free still reaches the rest.
    object_free(subject);
    EXPECT_EQ(take_events(), (std::vector<std::string>{"a notify free s", "b notify free s", "s free", "s dtor"}));
    EXPECT_FALSE(object_isattached(a, subject));
    object_free(a);
    object_free(b);
}

TEST_F(observe, a_box_freed_by_its_own_observer_while_its_object_is_freed) {
    t_object* bx = box("o", "obj");
    t_probe* o = probe(bx);
    t_probe* wb = loose("wb");
    object_attach_byptr_register(wb, bx, ZEV_CLASS_BOX);
    wb->free_on_notify = bx;  // hearing of its object's free, it deletes the box
    // The calls nest: freeing o relays to wb, which frees bx, which tells wb of the box's own
    // free, and only then does o's free go on. Deleting a box also frees its object, so a single
    // "o free" and "o dtor" show that o is not freed twice.
    object_free(o);
    EXPECT_EQ(jpatcher_get_boxcount(top), 0);
    EXPECT_FALSE(object_valid(bx));
    EXPECT_FALSE(object_valid(o));
    // The relay of the object's free, then the box's own.
    EXPECT_EQ(take_events(), (std::vector<std::string>{"wb notify free [obj]", "wb notify free [obj]", "o free",
                                                       "o dtor"}));
    object_free(wb);
}

TEST_F(observe, an_object_attached_to_itself_hears_its_own_free_first) {
    t_probe* x = loose("x");
    object_attach_byptr_register(x, x, ZEV_CLASS_BOX);
    object_attr_setlong(x, gensym("l"), 3);
    // x is subject and observer at once, so it must still be able to take a notify when told of
    // its own free.
    object_free(x);
    EXPECT_EQ(take_events(), (std::vector<std::string>{"x notify attr_modified x l", "x notify free x", "x free",
                                                       "x dtor"}));
}

TEST_F(observe, observers_keep_their_order_beyond_the_few_held_in_place) {
    t_probe* subject = loose("s");
    std::vector<t_probe*> w;
    for (const char* name : {"a", "b", "c", "d"}) {
        w.push_back(loose(name));
        object_attach_byptr_register(w.back(), subject, ZEV_CLASS_BOX);
    }
    // Joins the first word of each event, so the string is the order of hearing: "a notify
    // modified s" adds "a".
    auto heard = [&] {
        object_notify(subject, notify_symbols().modified, nullptr);
        std::string names;
        for (const std::string& e : take_events()) names += e.substr(0, e.find(' '));
        return names;
    };
    EXPECT_EQ(heard(), "abcd");
    object_detach_byptr(w[1], subject);
    object_detach_byptr(w[3], subject);
    EXPECT_EQ(heard(), "ac");  // back to the few in place
    // b and d come back behind c: a detached observer does not regain its former place.
    object_attach_byptr_register(w[1], subject, ZEV_CLASS_BOX);
    object_attach_byptr_register(w[3], subject, ZEV_CLASS_BOX);
    EXPECT_EQ(heard(), "acbd");
    object_free(w[2]);
    // Left in the log, the lines "c free" and "c dtor" would be read by heard as well, giving
    // "ccabd".
    take_events();
    EXPECT_EQ(heard(), "abd");
    object_free(subject);
    for (t_probe* p : {w[0], w[1], w[3]}) {
        EXPECT_FALSE(object_isattached(p, subject));
        object_free(p);
    }
}

}  // namespace
