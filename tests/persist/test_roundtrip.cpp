// Seeded random preset sets written and read back through both file forms: values of
// every atom kind, slot names and locks, priorities, sub-patchers two levels deep and
// inactive items must all come back exactly.
#include <cstring>
#include <random>

#include "persist_fixture.h"

namespace {

// random_set fills the store from a seed and forget empties it again, so each read starts from
// nothing and whatever comes back must come from the file.
class roundtrip : public persist_fixture {
protected:
    void SetUp() override {
        // The base SetUp must run first, since sub, a, b and c are used right after it. A client
        // added here also needs its path in forget, or it could stay inactive from one seed to the
        // next.
        persist_fixture::SetUp();
        t_object* inner = subpatcher("deep", sub);
        boxes = {a, b, c, make("vexil", "", "d", inner), make("vexil", "", "e", inner), make("vexil", "", "f")};
        paths = {"a", "b", "sub::c", "sub::deep::d", "sub::deep::e", "f"};
        idle();
        take_dump();
    }

    t_atom random_atom(std::mt19937& rng) {
        // Strings that are easily taken for something else: the symbol 3 must not come back as the
        // integer 3, nor may the empty string vanish or quotes and markup be lost.
        static const char* pool[] = {"", "a b", "\"q\"", "<&>", "3", "-1.5", "x;y", "back\\slash", "caf\xc3\xa9",
                                     "tab\there", "line\nend", "'", "1e5", "inf", "nan", "NaN", "  "};
        t_atom at;
        switch (rng() % 4) {
            case 0: atom_setlong(&at, static_cast<t_zev_long>(rng())); break;
            case 1: atom_setsym(&at, gensym(pool[rng() % (sizeof pool / sizeof *pool)])); break;
            case 2: {
                // Values that text forms tend to lose: the sign of -0.0, the smallest denormal
                // (1e-45f rounds to it), the infinities and NaN.
                static const float special[] = {0.0f, -0.0f, 1e20f, 3.0f, 1e-45f, 0.1f,
                                                std::numeric_limits<float>::infinity(),
                                                -std::numeric_limits<float>::infinity(),
                                                std::numeric_limits<float>::quiet_NaN()};
                atom_setfloat(&at, special[rng() % (sizeof special / sizeof *special)]);
                break;
            }
            default: {
                float f;
                do {
                    // Any 32 bits make a float, so this reaches denormals and extreme exponents. A
                    // NaN pattern such as 0x7fc00001 is drawn again; NaN has its place among the
                    // special values.
                    std::uint32_t bits = rng();
                    std::memcpy(&f, &bits, sizeof f);
                } while (std::isnan(f));
                atom_setfloat(&at, f);
            }
        }
        return at;
    }

    void random_set(unsigned seed) {
        // The generator's output is fixed by the C++ standard and is used raw, without a
        // distribution, so the seed printed on failure gives the same set again. An added draw
        // changes everything drawn after it.
        std::mt19937 rng(seed);
        for (int slot = 0, slots = 1 + static_cast<int>(rng() % 5); slot < slots; ++slot) {
            for (t_object* box : boxes) {
                std::vector<t_atom> value(rng() % 5 == 0 ? 0 : 1 + rng() % 3);
                for (t_atom& at : value) at = random_atom(rng);
                object_setvalueof(jbox_get_object(box), static_cast<long>(value.size()), value.data());
            }
            // Up to five draws from 1 to 30 come in no order and may repeat, so a store can land
            // on a slot that is already used.
            t_zev_long n = 1 + static_cast<t_zev_long>(rng() % 30);
            ask("store " + std::to_string(n));
            if (rng() % 2) {
                static const char* names[] = {"one", "a&b", "<x> \"y\"", "tab\tname", "caf\xc3\xa9"};
                // Sent as atoms and not as text through ask, so that a name with spaces, quotes or
                // a tab arrives as one symbol.
                t_atom av[2];
                atom_setlong(&av[0], n);
                atom_setsym(&av[1], gensym(names[rng() % 5]));
                typedmess(x(), gensym("slotname"), 2, av);
            }
            if (rng() % 3 == 0) ask("lock " + std::to_string(n) + " 1");
        }
        // The remainder 0 to 4 less 2 gives priorities from -2 to 2.
        for (const char* path : paths)
            if (rng() % 3 == 0) ask(std::string("priority ") + path + " " + std::to_string(static_cast<int>(rng() % 5) - 2));
        for (const char* path : {"b", "sub::deep", "f"})
            if (rng() % 3 == 0) ask(std::string("active ") + path + " 0");
    }

    void forget() {
        // Unlocking comes first, so that clear meets no locked slot.
        ask("lockall 0");
        ask("clear");
        for (const char* path : {"a", "b", "sub", "sub::c", "sub::deep", "sub::deep::d", "sub::deep::e", "f"})
            ask(std::string("active ") + path + " 1");
        ASSERT_EQ(store_text(x()), "");
    }

    std::vector<t_object*> boxes;
    std::vector<const char*> paths;
};

TEST_F(roundtrip, both_forms_give_back_every_preset_set) {
    // Mode 1 both writes the client state and applies it on reading; without it the inactive items
    // would not come back.
    ask("activewritemode 1");
    for (unsigned seed = 1; seed <= 40; ++seed) {
        random_set(seed);
        take_console();  // a store into a slot the set had locked is refused
        std::string before = store_text(x());
        // The json file is written from the set that the xml read gave back, so a loss in the
        // first form would carry into the second.
        for (const char* form : {"xml", "json"}) {
            std::string name = std::string("set.") + form;
            ASSERT_EQ(ask(std::string("write") + form + " set"), lines{"write " + name + " 1"});
            forget();
            ASSERT_EQ(ask("read " + name), lines{"read " + name + " 1"}) << "seed " << seed;
            EXPECT_EQ(store_text(x()), before) << "seed " << seed << ", " << form;
        }
        forget();
        EXPECT_EQ(take_console(), lines{}) << "seed " << seed;
    }
}

// The walk found the largest slot number stored and written, then refused by both
// readers: the file did not give back the set it was written from.
TEST_F(roundtrip, the_largest_slot_number_reads_back) {
    set(a, "1");
    // This is 2^31 - 1, the largest signed 32-bit number. Slot 2, stored after it, checks that a
    // low slot beside it is kept too.
    ask("store 2147483647 last");
    ask("store 2");
    std::string before = store_text(x());
    for (const char* form : {"xml", "json"}) {
        std::string name = std::string("far.") + form;
        ASSERT_EQ(ask(std::string("write") + form + " far"), lines{"write " + name + " 1"});
        forget();
        ASSERT_EQ(ask("read " + name), lines{"read " + name + " 1"});
        EXPECT_EQ(store_text(x()), before) << form;
        EXPECT_EQ(take_console(), lines{}) << form;
    }
}

}  // namespace
