// Plain recall, the recall parser and its replies.
#include "presets/presets_fixture.h"

namespace {

// Sends the forms of the recall message and checks client values, replies and the reported
// position. Setup fills slots 2, 3 and 5 and then sets the clients to 0, so a value read back
// tells which slot was applied, or that none was. Slots such as 1 and 7 stay free.
class recall : public presets_fixture {
protected:
    void SetUp() override {
        presets_fixture::SetUp();
        store(2, "20", "200", "2000");
        store(3, "30", "300", "3000");
        store(5, "50", "500", "5000");
        set(a, "0");
        set(b, "0");
        set(c, "0");
        take_dump();
    }
    std::string values() { return value(a) + "|" + value(b) + "|" + value(c); }
};

TEST_F(recall, parser_forms_and_replies) {
    // The rows share one object, so a row that applies nothing shows the values of the row before:
    // the last three still hold slot 2 from "fade 2". Weight 1.5 stops at slot 5 (50, not 60)
    // while the reply repeats 1.5. -1 gets no reply, but -4 does.
    struct { const char* msg; lines reply; const char* values; } cases[] = {
        {"int 3", {"recall 3"}, "30|300|3000"},
        {"recall 2", {"recall 2"}, "20|200|2000"},
        {"float 3.", {"recall 3.0"}, "30|300|3000"},
        {"recall 2 5", {"recall 2 5"}, "20|200|2000"},
        {"recall 3 5 0.", {"recall 3 5 0.0"}, "30|300|3000"},
        {"recall 2 5 1.", {"recall 2 5 1.0"}, "50|500|5000"},
        {"recall 3 5 1.5", {"recall 3 5 1.5"}, "50|500|5000"},
        {"fade 2", {"recall 2"}, "20|200|2000"},
        {"recall 2 -1 0.5", {}, "20|200|2000"},
        {"recall -1", {}, "20|200|2000"},
        {"recall -4", {"recall -4"}, "20|200|2000"},
    };
    for (auto& k : cases) {
        EXPECT_EQ(ask(k.msg), k.reply) << k.msg;
        EXPECT_EQ(values(), k.values) << k.msg;
    }
}

TEST_F(recall, a_free_slot_moves_the_position_and_clears_edited) {
    send(s, "recall 7");
    EXPECT_EQ(values(), "0|0|0");
    EXPECT_EQ(ask("getcurrent"), lines{"current 7"});
    EXPECT_EQ(ask("getedited"), lines{"edited 0"});
}

TEST_F(recall, priority_order_per_level) {
    t_object* s2 = make("vexilstorage", "order @outputmode 1");
    (void)s2;
    // The first storage object would keep the clients, so it goes before the new one stores
    // anything.
    jbox_delete(s);
    s = s2;
    idle();
    send(s, "store 1");
    send(s, "priority a 2");
    send(s, "priority b -1");
    send(s, "priority sub 0");
    take_dump();
    send(s, "recall 1");
    // Lower priorities go first: b at -1, sub at 0, a at 2. The client c takes its place from its
    // node sub, and the reply comes last.
    EXPECT_EQ(take_dump(), (lines{"b 0", "sub::c 0", "a 0", "recall 1"}));
}

TEST_F(recall, changemode_sends_only_changed_values_after_the_first_recall) {
    send(s, "changemode 1");
    send(s, "outputmode 1");
    take_dump();
    send(s, "recall 2");
    EXPECT_EQ(take_dump().size(), 4u);  // three clients and the reply
    set(b, "7");
    take_dump();
    // Only b differs from slot 2 now, so a and c are not sent again; the reply still comes.
    send(s, "recall 2");
    EXPECT_EQ(take_dump(), (lines{"b 200", "recall 2"}));
}

TEST_F(recall, inactive_items_get_nothing) {
    send(s, "active a 0");
    send(s, "active sub 0");
    send(s, "recall 2");
    EXPECT_EQ(values(), "0|200|0");
    send(s, "recall a 3");
    EXPECT_EQ(value(a), "0");
}

TEST_F(recall, by_name_a_node_serves_its_clients_and_sets_edited) {
    send(s, "recall 2");
    send(s, "recall sub 3");
    EXPECT_EQ(values(), "20|200|3000");
    EXPECT_EQ(ask("getedited"), lines{"edited 1"});
    // A recall by name leaves the position at 2. The values now mix slots 2 and 3, hence edited 1.
    EXPECT_EQ(ask("getcurrent"), lines{"current 2"});
}

TEST_F(recall, messages_sent_while_loading_run_after_start_up_in_order) {
    t_object* late = make("vexilstorage", "late @autorestore 0");
    send(late, "store 1");
    // Both messages arrive before idle() has run start-up. "current 1" shows that the store ran
    // ahead of the query.
    send(late, "getcurrent");
    idle();
    EXPECT_EQ(take_dump(), lines{"current 1"});
}

}  // namespace
