// Dictionaries: entries and ownership, cloning, JSON text both ways, and allocation
// failure at every point.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dict_check.h"
#include "zev/dict.h"
#include "zev/text.h"

namespace {

using dict_test = host_leak_check;

// Equal text gives the same t_symbol pointer, which is why the tests compare symbols with a plain
// EXPECT_EQ on pointers.
t_symbol* S(const char* s) { return gensym(s); }

t_atom long_atom(t_zev_long v) {
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

// Joins the key names in entry order with one space between them, so order and membership can be
// checked in a single string compare. The names are copied into out before the key array is given
// back, and a dictionary with no entries gives an empty string.
std::string keys_of(const t_dictionary* d) {
    long n = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys(d, &n, &keys);
    std::string out;
    for (long i = 0; i < n; ++i) out += std::string(i ? " " : "") + keys[i]->s_name;
    dictionary_freekeys(nullptr, n, keys);
    return out;
}

TEST_F(dict_test, entries_keep_order_and_replace_in_place) {
    t_dictionary* d = dictionary_new();
    ASSERT_NE(d, nullptr);
    dictionary_appendlong(d, S("b"), 7);
    dictionary_appendsym(d, S("a"), S("x"));
    dictionary_appendfloat(d, S("c"), 2.5);
    dictionary_appendatoms(d, S("e"), 0, nullptr);
    dictionary_appendlong(d, S("a"), 9);  // replaces, keeps the place
    EXPECT_EQ(keys_of(d), "b a c e");
    EXPECT_EQ(dictionary_getentrycount(d), 4);

    // The outputs start from values the calls should not produce (-1 here, null for s), so a call
    // that reports success without writing its result is caught.
    t_zev_long v = -1;
    EXPECT_EQ(dictionary_getlong(d, S("a"), &v), ZEV_ERR_NONE);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(dictionary_getlong(d, S("c"), &v), ZEV_ERR_NONE);  // a float truncates
    EXPECT_EQ(v, 2);
    t_symbol* s = nullptr;
    EXPECT_EQ(dictionary_getsym(d, S("b"), &s), ZEV_ERR_GENERIC);  // wrong kind
    EXPECT_EQ(s, nullptr);
    // The default-taking getters still return an error when the key is missing or holds nothing
    // usable; the default arrives through the output argument. A caller may therefore ignore the
    // return value and use the result.
    EXPECT_EQ(dictionary_getdefsym(d, S("zz"), &s, S("dflt")), ZEV_ERR_GENERIC);
    EXPECT_EQ(s, S("dflt"));
    EXPECT_EQ(dictionary_getdeflong(d, S("e"), &v, 42), ZEV_ERR_GENERIC);  // no atoms
    EXPECT_EQ(v, 42);

    // Count and pointer start out non-zero and non-null on purpose: an entry with no atoms is a
    // success that must overwrite both, giving 0 and null, and not leave them as they were.
    long ac = 5;
    t_atom sentinel;
    t_atom* av = &sentinel;
    EXPECT_EQ(dictionary_getatoms(d, S("e"), &ac, &av), ZEV_ERR_NONE);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
    EXPECT_EQ(dictionary_hasentry(d, S("e")), 1);
    EXPECT_EQ(dictionary_deleteentry(d, S("b")), ZEV_ERR_NONE);
    // The second delete of the same key finds nothing and says so, while the remaining keys keep
    // their order.
    EXPECT_EQ(dictionary_deleteentry(d, S("b")), ZEV_ERR_GENERIC);
    EXPECT_EQ(keys_of(d), "a c e");
    dictionary_clear(d);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    object_free(d);
}

// Deleting keys spread through a large dictionary must neither hide the keys that remain nor bring
// back the deleted ones, so each of the 2000 keys is looked up again afterwards, present or not.
TEST_F(dict_test, many_keys_stay_found_through_appends_and_deletes) {
    t_dictionary* d = dictionary_new();
    const int n = 2000;
    for (int i = 0; i < n; ++i) dictionary_appendlong(d, gensym(std::to_string(i)), i);
    for (int i = 0; i < n; i += 3) dictionary_deleteentry(d, gensym(std::to_string(i)));
    for (int i = 0; i < n; ++i) {
        t_zev_long v = -1;
        t_zev_err err = dictionary_getlong(d, gensym(std::to_string(i)), &v);
        if (i % 3 == 0) {
            ASSERT_EQ(err, ZEV_ERR_GENERIC) << i;
        } else {
            ASSERT_EQ(err, ZEV_ERR_NONE) << i;
            ASSERT_EQ(v, i);
        }
    }
    long count = dictionary_getentrycount(d);
    // The deletes hit 0, 3, 6 up to 1998, which is 2000 / 3 rounded up: (2000 + 2) / 3 = 667. That
    // leaves 1333 entries.
    EXPECT_EQ(count, n - (n + 2) / 3);
    object_free(d);
}

TEST_F(dict_test, nested_values_are_owned_and_refused_values_do_not_leak) {
    t_dictionary* d = dictionary_new();
    t_dictionary* inner = dictionary_new();
    dictionary_appendlong(inner, S("x"), 1);
    EXPECT_EQ(dictionary_appenddictionary(d, S("in"), inner), ZEV_ERR_NONE);
    t_object* got = nullptr;
    EXPECT_EQ(dictionary_getdictionary(d, S("in"), &got), ZEV_ERR_NONE);
    // The same pointer comes back, so the dictionary took over inner itself and made no copy. From
    // here on inner must not be freed by the test.
    EXPECT_EQ(got, inner);

    t_atom three[3] = {long_atom(1), long_atom(2), long_atom(3)};
    EXPECT_EQ(dictionary_appendatomarray(d, S("arr"), atomarray_new(3, three)), ZEV_ERR_NONE);
    EXPECT_EQ(dictionary_appenddictionary(d, S("in"), inner), ZEV_ERR_NONE);  // kept, not freed
    EXPECT_EQ(dictionary_getdictionary(d, S("in"), &got), ZEV_ERR_NONE);
    // Appending the value already stored under the key must not free it as the replaced one. The
    // count of 1 is the entry "x", still readable through the stored pointer.
    EXPECT_EQ(dictionary_getentrycount(static_cast<t_dictionary*>(got)), 1);
    dictionary_appenddictionary(d, S("in"), dictionary_new());  // the old one is freed

    // An atom list holding a dictionary is cloned; the original stays the caller's.
    t_atom with_dict[2];
    // The earlier inner was freed when its entry was replaced just above, so the variable gets a
    // new dictionary before it is used again.
    atom_setobj(&with_dict[0], inner = dictionary_new());
    with_dict[1] = long_atom(5);
    EXPECT_EQ(dictionary_appendatoms(d, S("list"), 2, with_dict), ZEV_ERR_NONE);
    // The list entry holds its own clone, so this free leaves d intact; the later read of "list"
    // still finds two atoms.
    object_free(inner);

    // Refused: an atom array with a foreign object in it (freed), a non-dictionary.
    t_atomarray* other = atomarray_new(0, nullptr);
    t_atom foreign;
    atom_setobj(&foreign, other);
    EXPECT_EQ(dictionary_appendatomarray(d, S("bad"), atomarray_new(1, &foreign)), ZEV_ERR_GENERIC);
    EXPECT_EQ(dictionary_appendatoms(d, S("bad"), 1, &foreign), ZEV_ERR_GENERIC);
    // A dictionary cannot be put into itself. The refusal must leave d alive, unlike the refused
    // atom array above, because the test goes on using it.
    EXPECT_EQ(dictionary_appenddictionary(d, S("self"), d), ZEV_ERR_GENERIC);
    // Both refused appends used this key, and neither may leave a half-made entry behind.
    EXPECT_EQ(dictionary_hasentry(d, S("bad")), 0);

    // A list entry turns into an atom array when asked for one.
    t_object* arr = nullptr;
    // The array handed out still belongs to d, so arr is not freed here. Asking for the entry
    // "in", which holds a dictionary, is an error and converts nothing.
    EXPECT_EQ(dictionary_getatomarray(d, S("list"), &arr), ZEV_ERR_NONE);
    EXPECT_EQ(atomarray_getsize(static_cast<t_atomarray*>(arr)), 2);
    EXPECT_EQ(dictionary_getatomarray(d, S("in"), &arr), ZEV_ERR_GENERIC);
    object_free(d);
    object_free(other);
}

// A dictionary of plain values is freed without a look at its entries: whatever it
// comes to own afterwards must still go with it (the fixture counts the objects).
TEST_F(dict_test, what_a_dictionary_of_plain_values_comes_to_own_goes_with_it) {
    t_atom two[2] = {long_atom(1), long_atom(2)};
    t_atom five[5] = {long_atom(1), long_atom(2), long_atom(3), long_atom(4), long_atom(5)};
    // Builds a dictionary whose entries own no objects: a number, a list, a null, a symbol and an
    // appended list. It is the common starting point for each change below.
    auto plain = [&] {
        t_dictionary* d = dictionary_fromjson(R"({"a":1,"b":[1,2],"c":null,"d":"s"})", nullptr);
        dictionary_appendatoms(d, S("e"), 2, two);
        return d;
    };
    // Runs one change twice: on a fresh plain dictionary, which is then cloned, and on one that
    // was cleared first. The original is freed before its clone, so a clone that shared an owned
    // object would be left with a dead pointer.
    auto each = [&](auto&& then) {
        t_dictionary* d = plain();
        then(d);
        t_dictionary* copy = static_cast<t_dictionary*>(object_clone(d));
        object_free(d);
        object_free(copy);
        d = plain();
        dictionary_clear(d);  // emptied, it owns nothing again, until it does
        then(d);
        object_free(d);
    };
    each([&](t_dictionary* d) {
        t_object* arr = nullptr;
        // The entry "b" is appended again because the second run starts from a cleared dictionary,
        // where the one read from JSON is gone. Asking for it as an atom array is what makes the
        // dictionary own an object.
        dictionary_appendatoms(d, S("b"), 2, two);
        EXPECT_EQ(dictionary_getatomarray(d, S("b"), &arr), ZEV_ERR_NONE);
    });
    each([&](t_dictionary* d) { dictionary_appenddictionary(d, S("in"), dictionary_new()); });
    each([&](t_dictionary* d) { dictionary_appendatoms(d, S("long"), 5, five); });
    each([&](t_dictionary* d) { dictionary_appendatomarray(d, S("arr"), atomarray_new(2, two)); });
    // Here the owned values come from the reader itself, not from later appends, and they sit
    // between plain entries, so ownership has to be noticed wherever in the text it occurs.
    t_dictionary* read = dictionary_fromjson(R"({"a":1,"in":{"x":[1,2,3,4]},"l":[1,{"y":2}],"m":[1,2,3,4]})", nullptr);
    ASSERT_NE(read, nullptr);
    object_free(read);
}

// The walk gives every entry in order, with the atoms a lookup of its key gives.
TEST_F(dict_test, each_walks_the_entries_as_getatoms_gives_them) {
    t_dictionary* d = dictionary_fromjson(R"({"none":null,"one":1,"list":[1,2,3,4,5],"arr":[2],"s":"t"})", nullptr);
    ASSERT_NE(d, nullptr);
    t_object* arr = nullptr;
    // Turns "arr" into an atom array before the walk, so the walk meets an entry held as an object
    // next to plain ones and still has to give its atoms, not the object.
    dictionary_getatomarray(d, S("arr"), &arr);
    std::string walked, looked_up;
    dictionary_each(d, [&](t_symbol* key, long ac, t_atom* av) {
        walked += std::string(key->s_name) + "=" + atoms_to_text(ac, av) + ";";
        long n = 0;
        t_atom* atoms = nullptr;
        dictionary_getatoms(d, key, &n, &atoms);
        looked_up += std::string(key->s_name) + "=" + atoms_to_text(n, atoms) + ";";
        // Pointers are compared, not values: the walk and the lookup must both hand out the
        // dictionary's own storage. For the entry without atoms both give null.
        EXPECT_EQ(atoms, av) << key->s_name;
    });
    EXPECT_EQ(walked, "none=;one=1;list=1 2 3 4 5;arr=2;s=t;");
    EXPECT_EQ(walked, looked_up);
    object_free(d);
}

TEST_F(dict_test, copyatoms_hands_out_a_block_and_clone_is_deep) {
    t_dictionary* d = dictionary_new();
    t_atom two[2] = {long_atom(4), long_atom(5)};
    dictionary_appendatoms(d, S("v"), 2, two);
    t_dictionary* inner = dictionary_new();
    dictionary_appendsym(inner, S("s"), S("deep"));
    dictionary_appenddictionary(d, S("in"), inner);

    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_copyatoms(d, S("v"), &ac, &av), ZEV_ERR_NONE);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(av + 1), 5);
    // The copied block belongs to the caller and goes back through sysmem_freeptr, in contrast to
    // dictionary_getatoms, whose result stays with the dictionary.
    sysmem_freeptr(av);

    auto* copy = static_cast<t_dictionary*>(object_clone(d));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(dict_equal(d, copy));
    t_object* copied_inner = nullptr;
    dictionary_getdictionary(copy, S("in"), &copied_inner);
    EXPECT_NE(copied_inner, inner);
    // Changing the nested dictionary of the original after cloning must make the two differ. If
    // the clone shared it, both would change together and still compare equal.
    dictionary_appendlong(inner, S("more"), 1);
    EXPECT_FALSE(dict_equal(d, copy));
    object_free(d);
    object_free(copy);
}

// Seeded random dictionaries of every kind: written, read back, equal, and written
// again to the same text (which also tells null from [] and a scalar from [x]).
class random_dict {
public:
    // The seed alone decides what is generated, so the seed printed by a failing test is enough to
    // build the same dictionary again.
    explicit random_dict(unsigned seed) : rng_(seed) {}

    // Returns a dictionary the caller owns. Up to depth 2 it tries 0 to 8 entries, deeper down 0
    // to 3, which keeps the tree from exploding. Keys can repeat, and a repeated key replaces its
    // entry, so the result may hold fewer entries than n.
    t_dictionary* make(int depth) {
        t_dictionary* d = dictionary_new();
        int n = pick(0, depth > 2 ? 3 : 8);
        for (int i = 0; i < n; ++i) add(d, depth);
        return d;
    }

private:
    std::mt19937 rng_;

    // Both ends are included, so pick(0, 3) can give 0, 1, 2 or 3.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    t_symbol* symbol() {
        // The characters are those a JSON writer or reader could trip over: quotes, backslashes,
        // control characters, brackets, number characters, a two-byte UTF-8 sequence and a lone
        // 0xff. The literal is split after \xff because a hex escape takes every hex digit that
        // follows it, so the digits must begin a new literal.
        static const char alphabet[] = "ab Z\"\\/\t\n{}[],:;\x01\x7f\xc3\xa9\xff" "0123456789.e-+";
        std::string s;
        // Length 0 is allowed, so the empty symbol turns up both as a key and as a value.
        int n = pick(0, 6);
        // sizeof counts the terminating NUL, so the last usable index is sizeof alphabet - 2. With
        // - 1 a NUL could be picked, which a JSON string read here may not hold.
        for (int i = 0; i < n; ++i) s += alphabet[pick(0, sizeof alphabet - 2)];
        return gensym(s);
    }

    t_atom scalar() {
        t_atom a;
        switch (pick(0, 3)) {
        case 0:
            // The generator gives 32 unsigned bits and the cast keeps them, so values from the
            // upper half become negative longs.
            atom_setlong(&a, static_cast<t_zev_long>(rng_()));
            break;
        case 1: {
            // Random bits cover the whole float format, including NaNs, infinities and denormals.
            // The atom is filled in by hand so the pattern gets there unchanged.
            std::uint32_t bits = rng_();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            a.a_type = ZEV_FLOAT;
            a.a_w.w_float = f;
            break;
        }
        case 2:
            // Quarters from -25.0 to 25.0 are exact in binary and include whole numbers: 8 / 4.0
            // is 2.0, which must be written with its ".0" or it would read back as a long.
            atom_setfloat(&a, pick(-100, 100) / 4.0);
            break;
        default:
            atom_setsym(&a, symbol());
        }
        return a;
    }

    void add(t_dictionary* d, int depth) {
        t_symbol* key = symbol();
        t_atom atoms[4];
        int n = pick(0, 4);
        for (int i = 0; i < n; ++i) atoms[i] = scalar();
        // Dictionaries nest only below depth 4, by narrowing the range to 0..4 at that depth; this
        // is what ends the recursion between add and make. Atom arrays have two of the numbers and
        // so come up twice as often as the other kinds.
        switch (pick(0, depth < 4 ? 6 : 4)) {
        case 0:
            dictionary_appendatoms(d, key, 0, nullptr);
            break;
        case 1:
            dictionary_appendatoms(d, key, 1, atoms);
            break;
        case 2:
            dictionary_appendatoms(d, key, n, atoms);
            break;
        case 3:
        case 4:
            dictionary_appendatomarray(d, key, atomarray_new(n, atoms));
            break;
        case 5:
            // The new dictionary passes straight to d, so nothing is freed here.
            dictionary_appenddictionary(d, key, make(depth + 1));
            break;
        default: {
            t_atom list[2];
            atom_setobj(&list[0], make(depth + 1));
            list[1] = scalar();
            dictionary_appendatoms(d, key, 2, list);
            // An atom list keeps a clone of a dictionary in it, so the one made for the list is
            // still owned here and has to be freed.
            object_free(list[0].a_w.w_obj);
        }
        }
    }
};

// Because the second text must match the first exactly, entry order and number spelling have to
// survive the trip as well as the values.
TEST_F(dict_test, json_round_trip_of_random_dictionaries) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        random_dict gen(seed);
        t_dictionary* d = gen.make(0);
        std::string text = dictionary_tojson(d);
        std::string why;
        t_dictionary* back = dictionary_fromjson(text, &why);
        ASSERT_NE(back, nullptr) << "seed " << seed << ": " << why << "\n" << text;
        EXPECT_TRUE(dict_equal(d, back)) << "seed " << seed << "\n" << text;
        EXPECT_EQ(dictionary_tojson(back), text) << "seed " << seed;
        object_free(d);
        object_free(back);
    }
}

TEST_F(dict_test, json_values_map_to_atoms) {
    t_dictionary* d = dictionary_fromjson(
        R"({"l":-2147483648,"big":2147483648,"f":1.0,"e":1e2,"s":"x y","n":null,"t":true,)"
        R"("a":[1,2.5,"z"],"empty":[],"objs":[{"k":[1,{"m":[]}]},3],"d":{"q":{}},"inf":-Infinity})",
        nullptr);
    ASSERT_NE(d, nullptr);
    long ac = 0;
    t_atom* av = nullptr;
    // Gives the type of an entry holding exactly one atom and ZEV_NONE for other counts. It also
    // leaves ac and av pointing at that entry, and the checks after each call read them, so a
    // check must stay directly behind its own kind() call.
    auto kind = [&](const char* key) {
        dictionary_getatoms(d, S(key), &ac, &av);
        return ac == 1 ? av[0].a_type : ZEV_NONE;
    };
    EXPECT_EQ(kind("l"), ZEV_LONG);
    EXPECT_EQ(av[0].a_w.w_long, std::numeric_limits<t_zev_long>::min());
    // 2147483648 is one more than the largest t_zev_long, so the reader falls back to a float
    // instead of wrapping. As a power of two it is exact in a float.
    EXPECT_EQ(kind("big"), ZEV_FLOAT);
    EXPECT_EQ(av[0].a_w.w_float, 2147483648.0f);
    EXPECT_EQ(kind("f"), ZEV_FLOAT);
    EXPECT_EQ(kind("e"), ZEV_FLOAT);
    EXPECT_EQ(kind("s"), ZEV_SYM);
    EXPECT_EQ(av[0].a_w.w_sym, S("x y"));
    EXPECT_EQ(kind("t"), ZEV_LONG);
    EXPECT_EQ(kind("n"), ZEV_NONE);
    // ZEV_NONE alone would also come from a list of several atoms; the zero count shows that null
    // became an entry without atoms.
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(kind("inf"), ZEV_FLOAT);
    EXPECT_EQ(av[0].a_w.w_float, -std::numeric_limits<float>::infinity());
    dictionary_getatoms(d, S("a"), &ac, &av);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(av[1].a_type, ZEV_FLOAT);
    dictionary_getatoms(d, S("objs"), &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_TRUE(atomisdictionary(&av[0]));
    EXPECT_EQ(kind("d"), ZEV_OBJ);
    // Not all spellings survive: true comes back as 1, 1e2 as 100.0, and the oversized integer as
    // 2147483648.0. Null and the empty array both hold no atoms, yet each is written as it was
    // read.
    EXPECT_EQ(dictionary_tojson(d),
              R"({"l":-2147483648,"big":2147483648.0,"f":1.0,"e":100.0,"s":"x y","n":null,"t":1,)"
              R"("a":[1,2.5,"z"],"empty":[],"objs":[{"k":[1,{"m":[]}]},3],"d":{"q":{}},"inf":-Infinity})");
    object_free(d);
}

TEST_F(dict_test, floats_are_written_shortest_and_as_floats) {
    struct {
        float value;
        const char* text;
    } cases[] = {{2.5f, "2.5"},       {3.0f, "3.0"},      {-0.0f, "-0.0"},
                 {1e20f, "1e+20"},    {0.1f, "0.1"},      {16777217.0f, "16777216.0"},
                 {1e-45f, "1e-45"},   {1.1754942e-38f, "1.1754942e-38"},
                 {std::numeric_limits<float>::quiet_NaN(), "NaN"}};
    // 16777217 is 2^24 + 1 and has no float of its own, so the literal is already 16777216 before
    // it is stored. 1e+20 gets no ".0" because the exponent marks it as a float.
    for (const auto& c : cases) {
        t_dictionary* d = dictionary_new();
        dictionary_appendfloat(d, S("f"), c.value);
        std::string text = dictionary_tojson(d);
        EXPECT_EQ(text, std::string(R"({"f":)") + c.text + "}");
        t_dictionary* back = dictionary_fromjson(text, nullptr);
        ASSERT_NE(back, nullptr) << text;
        // The NaN case passes through here too, so dict_equal has to take two NaNs as equal, which
        // a plain == on the floats would not.
        EXPECT_TRUE(dict_equal(d, back)) << text;
        object_free(d);
        object_free(back);
    }
}

// The exact words and offsets, from the plain-text scanner's refusals (at a bracket,
// after a word or a string, at the start of a number) as from the full reader's.
TEST_F(dict_test, malformed_json_gives_an_error_with_its_offset) {
    std::string deep_objects;
    // Each level is the five bytes {"a": so the expected offset 2560 is 5 * 512: 512 nested
    // objects are accepted and the opening brace of the next one is refused.
    for (int i = 0; i < 600; ++i) deep_objects += R"({"a":)";
    // Where an offset points depends on the error. In {"a":[[1]]} it is 6, the inner bracket
    // itself; in {"a":[null]} it is 10, the byte just after the word. The last text is given with
    // its length of 8, as its NUL would otherwise end the string early.
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "0: The document is empty."},
        {"{", "1: Missing a name for object member."},
        {"[1]", "0: the text is no object"},
        {"5", "0: the text is no object"},
        {R"({"a":[[1]]})", "6: an array stands in an array"},
        {R"({"a":[1,2,{"b":[3,[4]]}]})", "18: an array stands in an array"},
        {R"({"b":[1,{"c":null}],"a":["x",[]]})", "29: an array stands in an array"},
        {R"({"a":"\u00e9","b":[[1]]})", "19: an array stands in an array"},  // read in full
        {R"({"a":[null]})", "10: null stands in an array"},
        {R"({"a":1}x)", "7: The document root must not be followed by other values."},
        {R"({"a":"\u0000"})", "13: a string holds a NUL character"},
        {R"({"a":{"b":[1,{"c":)", "18: Invalid value."},
        {R"({"a":[{"b":1},{"c":2},)", "22: Invalid value."},
        {"{\"a\":" + std::string(600, '['), "6: an array stands in an array"},
        {deep_objects, "2560: nesting too deep"},
        {R"({"a":01})", "6: Missing a comma or '}' after an object member."},
        {R"({"a":1.})", "7: Miss fraction part in number."},
        {R"({"a":-})", "6: Invalid value."},
        {R"({"a":1e400})", "5: Number too big to be stored in double."},
        {R"({"a":tru})", "8: Invalid value."},
        {R"({"a":[1 2]})", "8: Missing a comma or ']' after an array element."},
        {std::string("{\"a\":[[\0", 8), "7: a NUL character"},  // named before the refusal
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(dictionary_fromjson(c.text, &why), nullptr) << c.text;
        EXPECT_EQ(why, std::string("JSON error at byte offset ") + c.why) << c.text;
        // Checked after each text, so a leak is pinned to the text that caused it. The label is
        // cut to 40 bytes because two of the texts are hundreds of bytes long or more.
        expect_no_leak(c.text.substr(0, 40).c_str());
    }
}

// A JSON text that touches every allocation: nested objects, lists with dictionaries,
// an atom array.
const char* fault_text =
    R"({"vexilstorage":{"name":"p","slots":{"1":{"id":1,"data":{"a::b":[1,2.5],"c":"s","n":null}}},)"
    R"("objs":[{"x":1},{"y":[]}]}})";

TEST_F(dict_test, every_allocation_failure_reads_nothing_and_leaks_nothing) {
    long points = 0;
    // Makes the first allocation fail, then the second, and so on, one read per round. The loop
    // ends at the first n the reader never reaches: that read has to succeed, and by then each
    // earlier allocation has failed once.
    for (long n = 1;; ++n) {
        fault_arm(fault_kind::alloc, n);
        std::string why;
        t_dictionary* d = dictionary_fromjson(fault_text, &why);
        bool fired = fault_fired(fault_kind::alloc) > 0;
        fault_disarm();
        if (!fired) {
            ASSERT_NE(d, nullptr) << why;
            object_free(d);
            break;
        }
        EXPECT_EQ(d, nullptr) << n;
        EXPECT_NE(why.find("out of memory"), std::string::npos) << why;
        expect_no_leak("after a failed read");
        // Stops the loop if the armed failure keeps firing however large n gets.
        ASSERT_LT(n, 1000);
        points = n;
    }
    EXPECT_GT(points, 10);  // the loop did meet the reader's allocations
}

TEST_F(dict_test, every_allocation_failure_in_clone_and_appends_changes_nothing) {
    t_dictionary* src = dictionary_fromjson(fault_text, nullptr);
    ASSERT_NE(src, nullptr);
    std::string before = dictionary_tojson(src);
    t_dictionary* inner = dictionary_new();
    dictionary_appendsym(inner, S("k"), S("v"));
    t_atom pair[2];
    atom_setobj(&pair[0], inner);
    pair[1] = long_atom(3);
    // The baseline is taken once src, inner and pair exist, so each round must return to exactly
    // these counts.
    const long blocks = sysmem_liveblocks(), objects = zev_live_objects();
    for (long n = 1;; ++n) {
        // One armed failure covers three calls in a row. As n grows it moves from the clone to the
        // append to the key listing, so each result is judged by itself below.
        fault_arm(fault_kind::alloc, n);
        t_object* copy = object_clone(src);
        t_zev_err err = dictionary_appendatoms(src, S("pair"), 2, pair);
        long keys = 0;
        t_symbol** kv = nullptr;
        t_zev_err kerr = dictionary_getkeys(src, &keys, &kv);
        bool fired = fault_fired(fault_kind::alloc) > 0;
        // Disarmed before the checks, so that their own work cannot run into the failure.
        fault_disarm();
        if (copy) {
            // The clone was made before the append. When both succeeded, src has the extra "pair"
            // entry and no longer equals the clone, so the presence of that key is accepted as
            // well.
            EXPECT_TRUE(dict_equal(src, static_cast<t_dictionary*>(copy)) ||
                        dictionary_hasentry(src, S("pair")));
            object_free(copy);
        }
        if (err) {
            EXPECT_EQ(dictionary_tojson(src), before) << n;
        }
        if (kerr) {
            EXPECT_EQ(kv, nullptr);
        }
        // This also runs after a failed listing, with a null array.
        dictionary_freekeys(src, keys, kv);
        // Takes out what a successful append put in, so the next round starts from the same src.
        // After a failed append there is nothing to delete and the error is ignored.
        dictionary_deleteentry(src, S("pair"));
        EXPECT_EQ(sysmem_liveblocks(), blocks) << n;
        EXPECT_EQ(zev_live_objects(), objects) << n;
        // Comes after the count checks, so the final round, in which nothing failed, is held to
        // the same counts.
        if (!fired) break;
        ASSERT_LT(n, 1000);
    }
    object_free(src);
    object_free(inner);
}

// Floats across the whole range, as one list: the text of each is the standard
// library's shortest form (with ".0" after a whole number), and it reads back to the
// same bits.
TEST_F(dict_test, json_floats_are_the_standard_shortest_text) {
    std::vector<float> values;
    // The bound is the bit pattern of positive infinity, so the stepping visits finite values
    // only, from zero through the denormals to the largest, about 100,000 of them.
    for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 21313) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // Values at odd positions are negated, so both signs are spread over the whole range.
        values.push_back(values.size() % 2 ? -f : f);
    }
    // The exponents run from the smallest denormal, 2^-149, to 2^127. Just below a normal power of
    // two the floats lie half as far apart as above it, so fewer decimals round back to it.
    for (int e = -149; e <= 127; ++e) values.push_back(std::ldexp(1.0f, e));  // the narrow intervals
    for (float f : {3.4028235e38f, 1.1754942e-38f, 1.1754944e-38f, 16777216.0f, 16777218.0f, 987654321.0f,
                    1e14f, 1.2345678e13f, 0.0001f, 0.00012345f, 123456.7f, 1e-5f, 9.9999998e10f})
        values.push_back(f);
    std::vector<t_atom> atoms(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        atoms[i].a_type = ZEV_FLOAT;
        atoms[i].a_w.w_float = values[i];
    }
    t_dictionary* d = dictionary_new();
    dictionary_appendatoms(d, S("f"), static_cast<long>(atoms.size()), atoms.data());
    std::string text = dictionary_tojson(d);
    std::string expected = R"({"f":[)";
    for (std::size_t i = 0; i < values.size(); ++i) {
        char buf[64];
        char* end = std::to_chars(buf, buf + sizeof buf, values[i]).ptr;
        std::string one(buf, end);
        // to_chars writes 3 as "3", which would read back as a long, so the suffix is added. Text
        // with a point or an exponent is left alone.
        if (one.find_first_of(".e") == std::string::npos) one += ".0";
        expected += (i ? "," : "") + one;
    }
    EXPECT_EQ(text, expected + "]}");
    t_dictionary* back = dictionary_fromjson(text, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(dict_equal(d, back));
    object_free(d);
    object_free(back);
}

// Decimals as other writers spell them read to the nearest float, as from_chars reads
// them: halfway cases, long digit strings, many exponents, and a seeded mix.
TEST_F(dict_test, json_decimals_read_to_the_nearest_float) {
    // 16777217 lies halfway between the floats 16777216 and 16777218, and the tie goes to the even
    // one, 16777216; 16777219 goes up to 16777220 by the same rule. The last two integers lie just
    // outside t_zev_long and so must become floats too.
    std::vector<std::string> words = {"16777217.0", "16777219.0", "8388608.5", "8388609.5", "1000000.03125",
                                      "0.500000029802322387695312", "1.00000005960464477539062500",
                                      "9007199254740993.0", "123456789012345678901.5", "1e-40", "1.4e-45",
                                      "3.4028234e38", "0.1e1", "1E+2", "-0.0", "2147483648", "-2147483649",
                                      "0.000000000000000000000000000001"};
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string digits = std::to_string(rng() % 1000000000u) + std::to_string(rng() % 1000);
        // Cuts the digits to a random length of at least one.
        digits.resize(1 + rng() % digits.size());
        // The point may fall before the first digit or after the last. JSON wants a digit on both
        // sides, so a zero is supplied: "123" becomes "0.123" with point 0, "1.23" with 1 and
        // "123.0" with 3.
        std::size_t point = rng() % (digits.size() + 1);
        std::string w = (rng() % 2 ? "-" : "") + digits.substr(0, point) + (point ? "" : "0") + "." +
                        digits.substr(point) + (point == digits.size() ? "0" : "");
        // The exponent lies in -24..24. With at most 12 digits the value stays below 1e36, and no
        // nonzero one falls under 1e-36, so none overflows or vanishes.
        if (rng() % 2) w += "e" + std::to_string(static_cast<int>(rng() % 49) - 24);  // within range
        words.push_back(w);
    }
    std::string text = R"({"v":[)";
    for (std::size_t i = 0; i < words.size(); ++i) text += (i ? "," : "") + words[i];
    t_dictionary* d = dictionary_fromjson(text + "]}", nullptr);
    ASSERT_NE(d, nullptr);
    long ac = 0;
    t_atom* av = nullptr;
    dictionary_getatoms(d, S("v"), &ac, &av);
    ASSERT_EQ(ac, static_cast<long>(words.size()));
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // The sign is skipped for from_chars and put back afterwards. Negating a zero gives -0.0,
        // so "-0.0" keeps its sign in the expected value.
        bool neg = w[0] == '-';
        float expected = 0;
        ASSERT_EQ(std::from_chars(w.data() + neg, w.data() + w.size(), expected).ec, std::errc()) << w;
        if (neg) expected = -expected;
        ASSERT_EQ(av[i].a_type, ZEV_FLOAT) << w;
        // Compares bits because == would let 0.0 pass for -0.0, and a tolerance would hide an
        // error in the last place.
        EXPECT_EQ(std::memcmp(&av[i].a_w.w_float, &expected, sizeof expected), 0) << w;
    }
    object_free(d);
}

// Strings longer than the writer's pieces, with every byte in them, as keys and as
// values: escaped as they always were, and read back to the same symbols.
TEST_F(dict_test, json_strings_of_any_length_keep_their_bytes) {
    // 24 rounds of the 255 byte values other than NUL, 6120 bytes in all.
    std::string all;
    for (int round = 0; round < 24; ++round)
        for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    std::string escaped = "\"";
    for (unsigned char c : all) {
        static const char hex[] = "0123456789ABCDEF";
        const char* named = c == '"' ? "\\\"" : c == '\\' ? "\\\\" : c == '\b' ? "\\b" : c == '\f' ? "\\f"
                          : c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
        if (named)
            escaped += named;
        else if (c < 0x20)
            escaped += std::string("\\u00") + hex[c >> 4] + hex[c & 15];
        else
            escaped += static_cast<char>(c);
    }
    escaped += "\"";
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, gensym(all), gensym(all));
    std::string text = dictionary_tojson(d);
    EXPECT_EQ(text, "{" + escaped + ":" + escaped + "}");
    t_dictionary* back = dictionary_fromjson(text, nullptr);
    ASSERT_NE(back, nullptr);
    t_symbol* value = nullptr;
    EXPECT_EQ(dictionary_getsym(back, gensym(all), &value), ZEV_ERR_NONE);
    EXPECT_EQ(value, gensym(all));
    object_free(d);
    object_free(back);
}

// Keys are written again from the text kept for their place in the last dictionary at
// the same depth: a changed key, a moved key, another depth and a long key are each
// written as themselves.
TEST_F(dict_test, json_keys_repeated_by_place_are_written_as_they_are) {
    std::string long_key(300, 'k');
    // Builds one object with two depths: the keys a and b outside, then under "in" the key a again
    // with the long key. The order of the appends matters, since the place of a key is what is
    // being tested.
    auto slot = [&](const char* a, const char* b) {
        t_dictionary* e = dictionary_new();
        dictionary_appendlong(e, S(a), 1);
        dictionary_appendlong(e, S(b), 2);
        t_dictionary* inner = dictionary_new();
        dictionary_appendlong(inner, S(a), 3);
        dictionary_appendlong(inner, gensym(long_key), 4);
        dictionary_appenddictionary(e, S("in"), inner);
        return e;
    };
    t_dictionary* d = dictionary_new();
    dictionary_appenddictionary(d, S("1"), slot("a", "b"));
    // Against the slot before it, this one changes the second key to one that needs escaping, and
    // the next one swaps the places of a and b. Text kept for the wrong place would show up as a
    // wrong key in the output.
    dictionary_appenddictionary(d, S("2"), slot("a", "c\"q"));
    dictionary_appenddictionary(d, S("3"), slot("b", "a"));
    std::string in = R"("in":{)";
    // The two closing braces end the inner object and the slot around it.
    auto tail = [&](const char* a) { return in + "\"" + a + "\":3,\"" + long_key + "\":4}}"; };
    EXPECT_EQ(dictionary_tojson(d), std::string(R"({"1":{"a":1,"b":2,)") + tail("a") + R"(,"2":{"a":1,"c\"q":2,)" +
                                        tail("a") + R"(,"3":{"b":1,"a":2,)" + tail("b") + "}");
    object_free(d);
}

// Written by parts, the text is that of the dictionary the parts make up: members of
// several dictionaries in one object, members of atoms of every count (a dictionary
// among them), and objects opened by key between them.
TEST_F(dict_test, json_written_by_parts_is_the_whole_dictionarys_text) {
    t_dictionary* first = dictionary_new();
    dictionary_appendlong(first, S("id"), 1);
    dictionary_appendsym(first, S("na\"me"), S("x\ty"));
    t_dictionary* later = dictionary_new();
    dictionary_appendfloat(later, S("f"), 2.5);
    t_dictionary* inner = dictionary_new();
    dictionary_appendlong(inner, S("deep"), 7);
    t_atom list[4] = {long_atom(1), long_atom(2), long_atom(3), long_atom(4)};
    t_atom with_dict[2];
    atom_setsym(&with_dict[0], S("s"));
    atom_setobj(&with_dict[1], inner);

    t_jsontext out;
    // The outermost object has no key, hence the null; the later open, inside it, names one. Each
    // open needs its close, and members go into whichever object is open at the time.
    out.open(nullptr);
    out.members(first);
    out.open(S("values"));
    EXPECT_TRUE(out.member(S("none"), 0, nullptr));
    EXPECT_TRUE(out.member(S("one"), 1, list));
    EXPECT_TRUE(out.member(S("four"), 4, list));
    EXPECT_TRUE(out.member(S("dict"), 2, with_dict));
    t_atom bad{};  // no atom a dictionary takes: refused, and nothing written
    bad.a_type = ZEV_NONE;
    EXPECT_FALSE(out.member(S("bad"), 1, &bad));
    out.close();
    // With "values" closed, these members land in the outer object again, after it, which is why
    // the comparison dictionary appends "f" last.
    out.members(later);
    out.close();

    t_dictionary* whole = dictionary_new();
    dictionary_appendlong(whole, S("id"), 1);
    dictionary_appendsym(whole, S("na\"me"), S("x\ty"));
    t_dictionary* values = dictionary_new();
    dictionary_appendatoms(values, S("none"), 0, nullptr);
    dictionary_appendatoms(values, S("one"), 1, list);
    dictionary_appendatoms(values, S("four"), 4, list);
    dictionary_appendatoms(values, S("dict"), 2, with_dict);
    dictionary_appenddictionary(whole, S("values"), values);
    dictionary_appendfloat(whole, S("f"), 2.5);
    EXPECT_EQ(out.take(), dictionary_tojson(whole));
    // take hands the text over and leaves the writer empty, so a second call gives an empty
    // string.
    EXPECT_EQ(out.take(), "");
    // values is missing from the list because whole owns it. inner is still the test's own: the
    // writer did not take it, and the append to values stored a clone.
    for (t_dictionary* d : {first, later, inner, whole}) object_free(d);
}

}  // namespace
