// The parameter system: the parameter_enable attribute, information items 12 and 14,
// the value asked through getvalueof_ext, the state set from outside, and the counts of
// the calls an object makes.
#include <vector>

#include "dict_check.h"
#include "zev/attr.h"
#include "zev/dict.h"
#include "zev/param.h"

namespace {

// An object that takes part as the storage object does: its value is a dictionary it
// owns, handed only to a requester of class "param_object".
struct t_param_test : t_object {
    t_dictionary* value = nullptr;
    t_dictionary* received = nullptr;  // a clone of what setvalueof_ext was given
    long plain_asks = 0;
    std::vector<long> items_told;
    long item12_handled = 0;
};

t_zev_err param_test_getvalueof_ext(t_param_test* x, long* ac, t_atom** av, t_object* requester) {
    char alloc = 0;
    if (t_zev_err err = atom_alloc(ac, av, &alloc)) return err;
    if (requester && object_classname_compare(requester, gensym("param_object")) && x->value) {
        atom_setobj(*av, x->value);
        return ZEV_ERR_NONE;
    }
    ++x->plain_asks;
    atom_setlong(*av, 7);
    return ZEV_ERR_NONE;
}

t_zev_err param_test_setvalueof_ext(t_param_test* x, long ac, t_atom* av) {
    if (ac < 1 || !atomisdictionary(av)) return ZEV_ERR_NONE;
    if (x->received) object_free(x->received);
    x->received = static_cast<t_dictionary*>(object_clone(atom_getobj(av)));
    return ZEV_ERR_NONE;
}

t_zev_err param_test_notify(t_param_test* x, t_symbol* s, t_symbol* msg, t_object* sender, void* data) {
    long info = -1;
    if (object_parameter_notify(x, s, msg, sender, data, &info)) ++x->item12_handled;
    x->items_told.push_back(info);
    return ZEV_ERR_NONE;
}

void param_test_free(t_param_test* x) {
    object_parameter_free(x);
    if (x->value) object_free(x->value);
    if (x->received) object_free(x->received);
}

t_param_test* param_test_make();

t_class* param_test_class() {
    static t_class* c = [] {
        t_class* k = class_new<t_param_test>("test_param", param_test_make, param_test_free);
        class_addmethod(k, param_test_getvalueof_ext, "getvalueof_ext", ZEV_PRIVATE);
        class_addmethod(k, param_test_setvalueof_ext, "setvalueof_ext", ZEV_PRIVATE);
        class_addmethod(k, param_test_notify, "notify", ZEV_PRIVATE);
        class_parameter_init(k);
        class_register(ZEV_CLASS_NOBOX, k);
        return k;
    }();
    return c;
}

t_param_test* param_test_make() {
    auto* x = object_alloc<t_param_test>(param_test_class());
    if (x) object_parameter_init(x, 3);
    return x;
}

t_symbol* S(const char* s) { return gensym(s); }

class param_test : public host_leak_check {
protected:
    void SetUp() override {
        host_leak_check::SetUp();
        x = param_test_make();
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override {
        long frees = zev_parameter_calls(nullptr).free;
        object_free(x);
        EXPECT_EQ(zev_parameter_calls(nullptr).free, frees + 1);
        EXPECT_FALSE(zev_parameter_exists(x));
        host_leak_check::TearDown();
    }
    // The atoms of an item, as longs; {-1} when getinfo fails.
    std::vector<long> item(long n) {
        long ac = 99;
        t_atom* av = nullptr;
        if (object_parameter_getinfo(x, n, &ac, &av) != ZEV_ERR_NONE) return {-1};
        std::vector<long> out;
        for (long i = 0; i < ac; ++i) out.push_back(atom_getlong(av + i));
        if (av) sysmem_freeptr(av);
        return out;
    }
    t_param_test* x = nullptr;
};

TEST_F(param_test, parameter_enable_is_a_saved_flag_attribute_off_by_default) {
    t_object* attr = object_attr_get(x, S("parameter_enable"));
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr_getdefault(attr), S("0"));
    EXPECT_TRUE(attr_getsave(attr));
    EXPECT_EQ(object_attr_getlong(x, S("parameter_enable")), 0);
    t_atom a;
    atom_setlong(&a, 5);
    typedmess(x, S("parameter_enable"), 1, &a);
    EXPECT_EQ(object_attr_getlong(x, S("parameter_enable")), 1);
    object_attr_setlong(x, S("parameter_enable"), 0);
    EXPECT_EQ(object_attr_getlong(x, S("parameter_enable")), 0);

    // Once freed as a parameter, the object reports the flag off and keeps it so.
    object_parameter_free(x);
    EXPECT_FALSE(zev_parameter_exists(x));
    EXPECT_NE(object_attr_setlong(x, S("parameter_enable"), 1), ZEV_ERR_NONE);
    EXPECT_EQ(object_attr_getlong(x, S("parameter_enable")), 0);
}

TEST_F(param_test, items_are_copies_the_caller_frees) {
    EXPECT_EQ(item(12), std::vector<long>{0});
    EXPECT_EQ(item(14), std::vector<long>{});
    t_atom zero;
    atom_setlong(&zero, 0);
    EXPECT_EQ(object_parameter_setinfo(x, 14, 1, &zero), ZEV_ERR_NONE);
    EXPECT_EQ(item(14), std::vector<long>{0});
    t_atom two[2];
    atom_setlong(two, 4);
    atom_setlong(two + 1, 5);
    object_parameter_setinfo(x, 12, 2, two);  // the first atom decides item 12
    EXPECT_EQ(item(12), std::vector<long>{1});

    long ac = 5;
    t_atom* av = nullptr;
    fault_arm(fault_kind::alloc, 1);
    EXPECT_EQ(object_parameter_getinfo(x, 12, &ac, &av), ZEV_ERR_OUT_OF_MEM);
    fault_disarm();
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);

    t_object* other = object_new(ZEV_CLASS_NOBOX, S("test_param"));
    object_parameter_free(other);
    ac = 5;
    EXPECT_EQ(object_parameter_getinfo(other, 12, &ac, &av), ZEV_ERR_GENERIC);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(object_parameter_setinfo(other, 14, 1, &zero), ZEV_ERR_GENERIC);
    EXPECT_EQ(object_parameter_value_changed(other, 1), ZEV_ERR_GENERIC);
    object_free(other);  // frees it as a parameter once more: harmless

    t_parameter_calls calls = zev_parameter_calls(x);
    EXPECT_EQ(calls.init, 1);
    EXPECT_EQ(calls.getinfo, 5);
    EXPECT_EQ(calls.setinfo, 2);
}

TEST_F(param_test, the_current_value_becomes_the_initial_value_as_a_clone) {
    x->value = dictionary_fromjson(R"({"vexilstorage":{"name":"s","slots":{}}})", nullptr);
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(zev_parameter_getvalue(x, &ac, &av), ZEV_ERR_NONE);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getobj(av), x->value);  // the object's own, not a copy
    sysmem_freeptr(av);

    EXPECT_EQ(object_parameter_current_to_initial(x), ZEV_ERR_NONE);
    const t_dictionary* initial = zev_parameter_initial(x);
    ASSERT_NE(initial, nullptr);
    EXPECT_NE(initial, x->value);
    EXPECT_TRUE(dict_equal(initial, x->value));
    EXPECT_EQ(x->plain_asks, 0);

    // Every allocation on the way can fail; the former initial value stays then.
    for (long n = 1;; ++n) {
        fault_arm(fault_kind::alloc, n);
        t_zev_err err = object_parameter_current_to_initial(x);
        bool fired = fault_fired(fault_kind::alloc) > 0;
        fault_disarm();
        if (!fired) break;
        EXPECT_NE(err, ZEV_ERR_NONE) << n;
        ASSERT_NE(zev_parameter_initial(x), nullptr) << n;
        ASSERT_LT(n, 20);
    }
    object_free(x->value);
    x->value = nullptr;
    EXPECT_EQ(object_parameter_current_to_initial(x), ZEV_ERR_NONE);  // a plain value
    EXPECT_EQ(zev_parameter_initial(x), nullptr);
}

TEST_F(param_test, the_state_from_outside_enables_hands_over_the_value_and_tells_of_item_12) {
    t_dictionary* initial = dictionary_fromjson(R"({"vexilstorage":{"name":"s","slots":{"1":{"id":1}}}})", nullptr);
    ASSERT_EQ(zev_parameter_set_state(x, true, true, initial), ZEV_ERR_NONE);
    EXPECT_EQ(object_attr_getlong(x, S("parameter_enable")), 1);
    EXPECT_EQ(item(12), std::vector<long>{1});
    ASSERT_NE(x->received, nullptr);
    EXPECT_TRUE(dict_equal(x->received, initial));
    EXPECT_TRUE(dict_equal(zev_parameter_initial(x), initial));
    EXPECT_EQ(x->item12_handled, 0);  // switched on with it: nothing to tell

    // An enabled object is told when item 12 changes, and only then.
    zev_parameter_set_state(x, true, false, nullptr);
    EXPECT_EQ(x->item12_handled, 1);
    EXPECT_EQ(x->items_told, std::vector<long>{12});
    EXPECT_EQ(zev_parameter_initial(x), nullptr);
    zev_parameter_set_state(x, true, false, nullptr);
    EXPECT_EQ(x->item12_handled, 1);
    zev_parameter_set_state(x, false, true, initial);
    EXPECT_EQ(x->item12_handled, 1);  // not enabled: not told
    EXPECT_EQ(object_attr_getlong(x, S("parameter_enable")), 0);

    // A notification that is not the parameter system's is not item 12.
    long info = 5;
    long twelve = 12;
    EXPECT_FALSE(object_parameter_notify(x, S("other"), S("parameter_info"), x, &twelve, &info));
    EXPECT_EQ(info, 0);

    fault_arm(fault_kind::alloc, 1, true);
    EXPECT_EQ(zev_parameter_set_state(x, true, false, initial), ZEV_ERR_OUT_OF_MEM);
    fault_disarm();
    EXPECT_EQ(object_attr_getlong(x, S("parameter_enable")), 0);  // nothing changed
    EXPECT_EQ(item(12), std::vector<long>{1});
    object_free(initial);
}

TEST_F(param_test, the_counts_tell_which_calls_an_operation_made) {
    t_parameter_calls before = zev_parameter_calls(x);
    EXPECT_EQ(before.value_changed + before.current_to_initial, 0);
    object_parameter_value_changed(x, 1);
    object_parameter_value_changed(x, 1);
    object_parameter_current_to_initial(x);
    t_parameter_calls after = zev_parameter_calls(x);
    EXPECT_EQ(after.value_changed, 2);
    EXPECT_EQ(after.current_to_initial, 1);
    EXPECT_EQ(zev_parameter_calls(nullptr).value_changed, 2);
    EXPECT_EQ(x->plain_asks, 1);  // without a dictionary it answers its plain value

    // zev_reset starts the totals again; an object it did not free stays a parameter.
    object_attr_setlong(x, S("parameter_enable"), 1);
    zev_reset();
    EXPECT_EQ(zev_parameter_calls(nullptr).value_changed, 0);
    EXPECT_EQ(zev_parameter_calls(x).value_changed, 2);
    EXPECT_EQ(object_attr_getlong(x, S("parameter_enable")), 1);
}

}  // namespace
