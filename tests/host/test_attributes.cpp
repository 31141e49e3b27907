// Attributes: field stores with clipping, setters and getters, the creation form, the
// attribute-changed notification, the editor's declarations and per-object states.
#include "core_fixture.h"

namespace {

// Adds one helper to the shared fixture, so that a test can compare an attribute of any type as
// text. The reading goes through object_attr_getvalueof, which means a getter's answer is seen and
// not the raw field.
class attributes : public host_core {
protected:
    // The atoms come back in memory that this function has to release, so the text is made before
    // sysmem_freeptr. A failed read answers "(none)", which none of the expected values below
    // equals.
    std::string value_text(t_object* o, const char* name) {
        long ac = 0;
        t_atom* av = nullptr;
        if (object_attr_getvalueof(o, gensym(name), &ac, &av) != ZEV_ERR_NONE) return "(none)";
        std::string text = atoms_to_text(ac, av);
        sysmem_freeptr(av);
        return text;
    }
};

TEST_F(attributes, stores_convert_and_clip_to_range_and_field) {
    // Two limits are at work. The range of l turns 500 into 100 and -3 into 0, while c stops at
    // what a signed char holds, 127 and -128. A fraction sent to l is cut, not rounded: 7.9
    // becomes 7.
    struct {
        const char* message;
        const char* attr;
        const char* value;
    } cases[] = {
        {"l 50", "l", "50"},      {"l 500", "l", "100"},    {"l -3", "l", "0"},
        {"l 7.9", "l", "7"},      {"c 300", "c", "127"},    {"c -300", "c", "-128"},
        {"f 2", "f", "2.0"},      {"f 0.25", "f", "0.25"},  {"s foo", "s", "foo"},
        {"s 3", "s", "\"\""},     {"l", "l", "7"},          {"computed 9", "computed", "8"},
    };
    // All cases run on this one probe, so their order matters: "l 7.9" leaves 7 behind, and the
    // later "l" without a value still reads 7.
    t_probe* p = probe(box("p"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        send(p, c.message);
        EXPECT_EQ(value_text(p, c.attr), c.value);
    }
    EXPECT_EQ(object_attr_getlong(p, gensym("computed")), 8);  // through the getter
    // A missing attribute reads as the empty symbol, with no error to tell it apart; the setters
    // do answer an error.
    EXPECT_EQ(object_attr_getsym(p, gensym("nosuch")), sym_empty());
    EXPECT_EQ(object_attr_setlong(p, gensym("nosuch"), 1), ZEV_ERR_GENERIC);
    EXPECT_EQ(object_attr_setlong(p, gensym("computed"), 1), ZEV_ERR_GENERIC);  // no setter, no field
}

// The three sets take different ways: a setter that stores twice the value (4 gives 8), a plain
// symbol store and a message. The watcher must hear of them in that order, whichever way was used.
TEST_F(attributes, a_setter_decides_and_every_set_is_notified) {
    t_object* b = box("p");
    t_probe* p = probe(b);
    t_probe* watcher = loose("w");
    object_attach_byptr_register(watcher, p, ZEV_CLASS_BOX);
    EXPECT_EQ(object_attr_setlong(p, gensym("doubled"), 4), ZEV_ERR_NONE);
    EXPECT_EQ(p->doubled, 8);
    object_attr_setsym(p, gensym("s"), gensym("x"));
    send(p, "l 5");
    EXPECT_EQ(take_events(), (std::vector<std::string>{"w notify attr_modified p doubled",
                                                       "w notify attr_modified p s",
                                                       "w notify attr_modified p l"}));
    // Freed after the comparison, since freeing a probe writes events of its own.
    object_free(watcher);
}

TEST_F(attributes, creation_settings_apply_in_order_up_to_the_next_at_word) {
    // @s is given two values and its field keeps the first. The empty @doubled group must not
    // swallow @f, which is still applied after it.
    t_object* b = box("p 1 2 @l 5 @s a b @doubled @f 1.5");
    t_probe* p = probe(b);
    EXPECT_EQ(p->l, 5);
    EXPECT_EQ(p->s, gensym("a"));
    EXPECT_EQ(p->f, 1.5f);
    EXPECT_EQ(take_events(), std::vector<std::string>{"p doubled none"});  // a group without values
    std::vector<t_atom> av;
    text_to_atoms("x 1 @l 2 @s y", av);
    // The offset is the number of atoms before the first @ word, here "x" and "1". The next call
    // passes just those two atoms, and with no @ word among them the answer is the whole count.
    EXPECT_EQ(attr_args_offset(static_cast<long>(av.size()), av.data()), 2);
    EXPECT_EQ(attr_args_offset(2, av.data()), 2);
}

TEST_F(attributes, declarations_and_per_object_states) {
    t_class* c = probe_class();
    ASSERT_EQ(class_attr_count(c), 6);
    // Six attributes have the indices 0 to 5, so l stands at 1 and asking for 6 answers null.
    t_object* l = class_attr_nth(c, 1);
    EXPECT_EQ(attr_getname(l), gensym("l"));
    EXPECT_EQ(object_method_ptr<t_symbol>(l, gensym("getname")), gensym("l"));
    EXPECT_EQ(attr_getcategory(l), gensym("Test"));
    EXPECT_EQ(attr_getlabel(l), gensym("Long"));
    EXPECT_EQ(attr_getstyle(l), gensym("number"));
    EXPECT_EQ(attr_getdefault(l), gensym("7"));
    EXPECT_TRUE(attr_getsave(l));
    EXPECT_EQ(class_attr_nth(c, 6), nullptr);

    t_probe* a = probe(box("a"));
    t_probe* b = probe(box("b"));
    t_object* own = object_attr_get(a, gensym("l"));  // a's own, standing for the declaration
    EXPECT_EQ(attr_getname(own), gensym("l"));
    EXPECT_EQ(attr_getlabel(own), gensym("Long"));
    EXPECT_NE(own, object_attr_get(b, gensym("l")));
    EXPECT_EQ(object_attr_getinvisible(a, gensym("s")), 1);  // the class declares it invisible
    EXPECT_EQ(object_attr_getinvisible(a, gensym("l")), 0);
    // From here a's states differ from the declaration. Box b, made from the same class, must
    // still show s invisible and l enabled, or the change was written to the class.
    EXPECT_EQ(object_attr_setinvisible(a, gensym("s"), 0), ZEV_ERR_NONE);
    EXPECT_EQ(object_attr_setdisabled(a, gensym("l"), 1), ZEV_ERR_NONE);
    EXPECT_EQ(object_attr_getinvisible(a, gensym("s")), 0);
    EXPECT_EQ(object_attr_getdisabled(a, gensym("l")), 1);
    EXPECT_EQ(object_attr_getinvisible(b, gensym("s")), 1);
    EXPECT_EQ(object_attr_getdisabled(b, gensym("l")), 0);
    EXPECT_EQ(object_attr_setdisabled(a, gensym("nosuch"), 1), ZEV_ERR_GENERIC);
}

}  // namespace
