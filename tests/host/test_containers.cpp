// Lists and hash tables: stable sorting that leaves a sorted list alone, what frees
// items and what does not, and the key order of hash tables. Named tables of longs.
#include <random>

#include "zev/table.h"

#include "core_fixture.h"

namespace {

// Fixture whose items are loose probes. A probe logs its own end, which lets the tests see which
// container freed what, and in which order.
class containers : public host_core {
protected:
    // The priority is kept in the probe's l field, where the sort comparison reads it. The caller
    // or the container it is put in has to free the probe.
    t_probe* item(long priority, const char* tag) {
        t_probe* p = loose(tag);
        p->l = priority;
        return p;
    }
    // Joins the tags in list order, so a whole list can be compared as one short string.
    static std::string tags(t_linklist* l) {
        std::string s;
        for (long i = 0; i < linklist_getsize(l); ++i) s += static_cast<t_probe*>(linklist_getindex(l, i))->tag;
        return s;
    }
};

TEST_F(containers, sort_is_stable_and_leaves_a_sorted_list_alone) {
    // The fixed seed gives the same lists on every run. With 30 items and four priorities there
    // are always ties, which a stable sort must leave in order.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        t_linklist* l = linklist_new();
        std::vector<std::pair<long, int>> want;
        for (int i = 0; i < 30; ++i) {
            long prio = static_cast<long>(rng() % 4);
            t_probe* p = item(prio, "x");
            // Holds the position at insertion, 0 to 29, so that items with the same priority can
            // be told apart after sorting.
            p->c = static_cast<char>(i);
            linklist_append(l, p);
            want.emplace_back(prio, i);
        }
        std::stable_sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.first < b.first; });
        long calls = 0;
        auto by_priority = [&calls](t_object* a, t_object* b) {
            ++calls;
            // True for equal priorities as well, meaning that the pair may stay as it is. With a
            // plain less-than, ties would look out of order.
            return static_cast<t_probe*>(a)->l <= static_cast<t_probe*>(b)->l;
        };
        linklist_sort(l, by_priority);
        for (long i = 0; i < 30; ++i) {
            auto* p = static_cast<t_probe*>(linklist_getindex(l, i));
            EXPECT_EQ(std::make_pair(static_cast<long>(p->l), static_cast<int>(p->c)), want[static_cast<std::size_t>(i)]);
        }
        calls = 0;
        linklist_sort(l, by_priority);
        // Thirty items have 29 neighbouring pairs, so each pair is compared once and nothing more.
        EXPECT_EQ(calls, 29);  // one pass to see it is sorted
        linklist_free(l);
    }
    // The lists freed 600 probes in all, and their events are of no interest here.
    events().clear();
}

TEST_F(containers, lists_free_their_items_unless_chucked) {
    t_linklist* l = linklist_new();
    t_probe* a = item(0, "a");
    t_probe* b = item(0, "b");
    t_probe* c = item(0, "c");
    EXPECT_EQ(linklist_append(l, a), 0);
    EXPECT_EQ(linklist_append(l, c), 1);
    // Inserting at 1 pushes c from 1 to 2, which the index lookup below confirms.
    EXPECT_EQ(linklist_insertindex(l, b, 1), 1);
    EXPECT_EQ(tags(l), "abc");
    EXPECT_EQ(linklist_objptr2index(l, c), 2);
    EXPECT_EQ(linklist_next(l, a), b);
    EXPECT_EQ(linklist_next(l, c), nullptr);
    long index = 0;
    EXPECT_EQ(linklist_findfirst(l, [](t_object* o) { return static_cast<t_probe*>(o)->tag == "b"; }, &index), b);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(linklist_findfirst(l, [](t_object*) { return false; }, &index), nullptr);
    EXPECT_EQ(index, -1);
    // Chucking takes an item out and leaves it alive. With a gone the list holds b and c, so index
    // 5 is out of range and index 0 is b.
    EXPECT_EQ(linklist_chuckobject(l, a), ZEV_ERR_NONE);
    EXPECT_EQ(linklist_chuckindex(l, 5), ZEV_ERR_GENERIC);
    EXPECT_EQ(linklist_deleteindex(l, 0), ZEV_ERR_NONE);  // frees b
    EXPECT_EQ(take_events(), (std::vector<std::string>{"b free", "b dtor"}));
    EXPECT_EQ(tags(l), "c");
    // The list goes and c stays. Both survivors are then put in a second list, whose linklist_free
    // ends them in list order.
    linklist_chuck(l);
    EXPECT_TRUE(object_valid(c));
    t_linklist* l2 = linklist_new();
    linklist_append(l2, a);
    linklist_append(l2, c);
    linklist_free(l2);
    EXPECT_EQ(take_events(), (std::vector<std::string>{"a free", "a dtor", "c free", "c dtor"}));
}

TEST_F(containers, hash_tables_keep_first_store_order_and_free_values_once) {
    t_hashtab* h = hashtab_new(0);
    t_probe* a = item(0, "a");
    t_probe* b = item(0, "b");
    // The order goes from z y x w to z y w when x is chucked, then to z y w x when it is stored
    // again. Replacing the value of y does not move it.
    for (const char* k : {"z", "y", "x", "w"}) hashtab_store(h, gensym(k), a);
    hashtab_store(h, gensym("y"), b);  // replaces in place
    EXPECT_EQ(hashtab_chuckkey(h, gensym("x")), ZEV_ERR_NONE);
    EXPECT_EQ(hashtab_chuckkey(h, gensym("x")), ZEV_ERR_GENERIC);
    hashtab_store(h, gensym("x"), a);  // stored anew: last
    long kc = 0;
    t_symbol** kv = nullptr;
    ASSERT_EQ(hashtab_getkeys(h, &kc, &kv), ZEV_ERR_NONE);
    std::string order;
    for (long i = 0; i < kc; ++i) order += kv[i]->s_name;
    // The key array belongs to the caller; the symbols in it do not.
    sysmem_freeptr(kv);
    EXPECT_EQ(order, "zywx");
    t_object* got = nullptr;
    EXPECT_EQ(hashtab_lookup(h, gensym("y"), &got), ZEV_ERR_NONE);
    EXPECT_EQ(got, b);
    EXPECT_EQ(hashtab_lookup(h, gensym("q"), &got), ZEV_ERR_GENERIC);
    // A failed lookup clears the result, so the b found before does not linger in it.
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(hashtab_getsize(h), 4);
    hashtab_free(h);  // a under three keys is freed once
    EXPECT_EQ(take_events(), (std::vector<std::string>{"a free", "a dtor", "b free", "b dtor"}));

    t_hashtab* kept = hashtab_new(4);
    t_probe* c = item(0, "c");
    hashtab_store(kept, gensym("c"), c);
    // The table goes without its values, so c has to be freed by hand.
    hashtab_chuck(kept);
    EXPECT_TRUE(object_valid(c));
    object_free(c);
}

// Capitals come before small letters, and a text comes before a longer one that starts with it: B,
// a, ab, b.
TEST_F(containers, symbol_arrays_sort_by_text) {
    t_symbol* av[] = {gensym("b"), gensym("B"), gensym("a"), gensym("ab"), gensym("")};
    symbolarray_sort(5, av);
    std::string s;
    for (t_symbol* x : av) s += std::string(x->s_name) + ",";
    EXPECT_EQ(s, ",B,a,ab,b,");
}

TEST_F(containers, named_tables_are_replaced_whole_and_go_with_reset) {
    const t_zev_long* v = nullptr;
    long n = -1;
    EXPECT_EQ(table_get(gensym("curve"), &v, &n), ZEV_ERR_GENERIC);
    EXPECT_EQ(n, -1);  // nothing set for a missing table
    table_set(gensym("curve"), {0, 50, 100});
    table_set(gensym("curve"), {7});
    // The second table_set leaves one value, not four and not three. The assertions stop the test
    // before v is read if the table or its length is wrong.
    ASSERT_EQ(table_get(gensym("curve"), &v, &n), ZEV_ERR_NONE);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(v[0], 7);
    zev_reset();
    EXPECT_EQ(table_get(gensym("curve"), &v, &n), ZEV_ERR_GENERIC);
}

}  // namespace
