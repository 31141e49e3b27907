// Message dispatch: the public kinds with their conversions and defaults, the order
// method - attribute - anything, private methods with checked signatures, object_new
// with fixed arguments, and the live set.
#include "core_fixture.h"

namespace {

class dispatch : public host_core {};

TEST_F(dispatch, public_kinds_convert_default_and_route_in_order) {
    struct {
        const char* message;
        const char* logged;  // "" when nothing is logged
    } cases[] = {
        {"bang 1 2", "p bang"},
        {"int 5", "p int 5"},
        {"int 2.7", "p int 2"},
        {"int", "p int 0"},
        {"int foo", "p int 0"},
        {"int 3e+09", "p int 2147483647"},            // out of range: clamped, not undefined
        {"float 3", "p float 3.000000"},
        {"deflong", "p deflong 0"},
        {"list 1 two 3.5", "p list 1 two 3.5"},
        {"whatever 1", "p anything whatever 1"},
        {"l 7", ""},                                  // the attribute, before anything
        {"notify 1", "p anything notify 1"},          // private methods are not for patch cords
        {"getvalueof", "p anything getvalueof"},
    };
    t_probe* p = probe(box("p"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(send(p, c.message), ZEV_ERR_NONE);
        std::vector<std::string> want;
        if (*c.logged) want.push_back(c.logged);
        EXPECT_EQ(take_events(), want);
    }
    EXPECT_EQ(p->l, 7);
}

TEST_F(dispatch, nothing_answers_without_anything_method) {
    t_object* list = linklist_new();
    EXPECT_EQ(send(list, "foo 1"), ZEV_ERR_GENERIC);
    EXPECT_EQ(typedmess(nullptr, gensym("foo"), 0, nullptr), ZEV_ERR_GENERIC);
    object_free(list);
}

TEST_F(dispatch, an_anything_method_may_refuse_what_it_was_handed) {
    t_probe* p = probe(box("p"));
    zev_refuse_message(p, gensym("refuse"));  // outside a call: nothing to refuse
    struct {
        const char* message;
        t_zev_err result;
    } cases[] = {
        {"refuse", ZEV_ERR_GENERIC},
        {"relay", ZEV_ERR_NONE},  // the refusal of the message it sent on is not its own
        {"whatever", ZEV_ERR_NONE},
    };
    for (const auto& c : cases) EXPECT_EQ(send(p, c.message), c.result) << c.message;
    EXPECT_EQ(take_events(), (std::vector<std::string>{"p anything refuse", "p anything relay", "p anything refuse",
                                                       "p anything whatever"}));
}

TEST_F(dispatch, private_methods_take_their_exact_signature) {
    t_probe* p = probe(box("p voices 2"));
    EXPECT_TRUE(zgetfn(p, gensym("getindex")));
    EXPECT_TRUE(zgetfn(p, gensym("bang")));
    EXPECT_FALSE(zgetfn(p, gensym("l")));  // attributes are not methods
    EXPECT_FALSE(zgetfn(p, gensym("nosuch")));
    EXPECT_EQ(object_method(p, gensym("nosuch"), 1L), 0);

    t_object* voice2 = object_method_ptr<t_object>(p, gensym("subpatcher"), 1L, static_cast<void*>(nullptr));
    ASSERT_TRUE(object_ispatcher(voice2));
    EXPECT_EQ(object_method(p, gensym("getindex"), voice2), 2);
    // Public methods can be called with their own C++ types too.
    object_method(p, gensym("int"), t_zev_long{4});
    EXPECT_EQ(take_events(), std::vector<std::string>{"p int 4"});

    p->l = 12;
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(object_getvalueof(p, &ac, &av), ZEV_ERR_NONE);
    EXPECT_EQ(atom_getlong(av), 12);
    sysmem_freeptr(av);
    t_atom v;
    atom_setlong(&v, 3);
    EXPECT_EQ(object_setvalueof(p, 1, &v), ZEV_ERR_NONE);
    EXPECT_EQ(p->l, 3);
    EXPECT_EQ(object_getvalueof(top, &ac, &av), ZEV_ERR_GENERIC);
}

TEST_F(dispatch, a_method_added_after_a_lookup_answers_at_once) {
    t_probe* p = loose("p");
    t_symbol* sel = gensym("late_method");
    EXPECT_FALSE(zgetfn(p, sel));  // the class remembers that it has none
    class_addmethod(probe_class(), +[](t_probe*) -> t_zev_long { return 1; }, "late_method", ZEV_PRIVATE);
    EXPECT_EQ(object_method(p, sel), 1);
    class_addmethod(probe_class(), +[](t_probe*) -> t_zev_long { return 2; }, "late_method", ZEV_PRIVATE);
    EXPECT_EQ(object_method(p, sel), 2);
    object_free(p);
}

using dispatch_death = dispatch;

TEST_F(dispatch_death, a_wrong_private_signature_stops_the_process) {
    t_probe* p = probe(box("p"));
    // A call with the method's own signature first: the one after it is checked all the same.
    object_method(p, gensym("getindex"), static_cast<t_object*>(nullptr));
    EXPECT_DEATH(object_method(p, gensym("getindex"), 5L), "signature fault: class probe, selector getindex");
    EXPECT_DEATH(object_new(ZEV_CLASS_NOBOX, gensym("pair"), 1L), "selector pair: constructor arguments");
    auto wrong = [](t_probe*, t_zev_long) {};
    EXPECT_DEATH(class_addmethod(probe_class(), +wrong, "wrongkind", ZEV_FLOAT), "selector wrongkind: kind");
}

TEST_F(dispatch, object_new_makes_nobox_objects_from_fixed_arguments) {
    t_object* o = object_new(ZEV_CLASS_NOBOX, gensym("pair"), gensym("a"), t_zev_long{3});
    ASSERT_TRUE(o);
    EXPECT_EQ(object_classname(o), gensym("pair"));
    EXPECT_EQ(static_cast<t_pair*>(o)->n, 3);
    EXPECT_FALSE(object_new(ZEV_CLASS_NOBOX, gensym("nosuch"), 1));
    EXPECT_FALSE(object_new(ZEV_CLASS_NOBOX, gensym("probe")));  // a box class takes atoms
    object_free(o);
}

TEST_F(dispatch, the_live_set_answers_without_reading_the_object) {
    t_probe* p = loose("p");
    EXPECT_TRUE(object_valid(p));
    EXPECT_EQ(zev_live_objects(), 2);  // the probe and the top patcher
    object_free(p);
    EXPECT_FALSE(object_valid(p));
    object_free(p);  // freed already: ignored
    object_free(nullptr);
    EXPECT_EQ(zev_live_objects(), 1);
    EXPECT_EQ(take_events(), (std::vector<std::string>{"p free", "p dtor"}));
    int not_an_object = 0;
    EXPECT_FALSE(object_valid(&not_an_object));
}

TEST_F(dispatch, unique_symbols_are_fresh_and_deterministic) {
    zev_reset();
    t_symbol* first = symbol_unique();
    t_symbol* second = symbol_unique();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->s_name[0], 'u');
    zev_reset();
    // The same session gives the next names not yet interned, from the same count.
    t_symbol* again = symbol_unique();
    EXPECT_NE(again, first);
    EXPECT_NE(again, second);
    EXPECT_GT(std::stol(again->s_name + 1), std::stol(second->s_name + 1));
    top = jpatcher_new(gensym("top"), nullptr, nullptr);
}

TEST_F(dispatch, argument_readers_keep_the_default) {
    t_atom av[3];
    atom_setlong(av, 4);
    atom_setfloat(av + 1, 2.5);
    atom_setsym(av + 2, gensym("x"));
    t_zev_long n = -1;
    EXPECT_EQ(atom_arg_getlong(&n, 1, 3, av), ZEV_ERR_NONE);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(atom_arg_getlong(&n, 2, 3, av), ZEV_ERR_GENERIC);
    EXPECT_EQ(atom_arg_getlong(&n, 3, 3, av), ZEV_ERR_GENERIC);
    EXPECT_EQ(n, 2);
    t_symbol* s = sym_empty();
    EXPECT_EQ(atom_arg_getsym(&s, 0, 3, av), ZEV_ERR_GENERIC);
    EXPECT_EQ(s, sym_empty());
    EXPECT_EQ(atom_arg_getsym(&s, 2, 3, av), ZEV_ERR_NONE);
    EXPECT_EQ(s, gensym("x"));
    float f = 9;
    EXPECT_EQ(atom_arg_getfloat(&f, 0, 3, av), ZEV_ERR_NONE);
    EXPECT_EQ(f, 4.0f);

    // A caller's array too small for the atoms asked for is refused, not overrun.
    long ac = 1;
    t_atom one;
    t_atom* p = &one;
    char alloc = 1;
    EXPECT_EQ(atom_alloc_array(4, &ac, &p, &alloc), ZEV_ERR_GENERIC);
    EXPECT_EQ(p, &one);
    p = nullptr;
    EXPECT_EQ(atom_alloc_array(4, &ac, &p, &alloc), ZEV_ERR_NONE);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(alloc, 1);
    sysmem_freeptr(p);
}

}  // namespace
