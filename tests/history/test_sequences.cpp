// Random runs of steps, undos and redos against a reference that keeps the whole set
// after every recorded step; the history's budget; allocation failures while a step
// is recorded.
#include <random>

#include <zev/fault.h>

#include "history_fixture.h"

namespace {

// Two undos to one redo, among steps that may change nothing, so a run often records a new step
// while redo steps are still waiting. Lines with several statements must count as one step.
const char* const pool[] = {
    "presets store 1", "presets store 2 two", "presets storenext", "presets storeagain", "presets store freq 3",
    "presets delete 1", "presets delete 2", "presets clear", "presets copy 1 4", "presets copy 2",
    "presets insert 1", "presets insert 2", "presets remove 1", "presets remove 3", "presets renumber",
    "presets slotname 1 one", "presets slotname 2", "presets lock 1 1", "presets lock 1", "presets lockall 1",
    "presets lockall 0", "presets setstoredvalue freq 1 9.5", "presets setstoredvalue long 2 1", "presets setall gain 0.125",
    "presets active freq 0", "presets active freq 1", "presets writexml seq.xml", "presets read seq.xml",
    ":set freq 1.0 ; presets store 5", ":set long 4 3 ; :set freq 2.5 ; presets store 1 ; presets remove 2",
    ":undo presets", ":undo presets", ":redo presets",
};

class sequences_test : public history_fixture {};

TEST_F(sequences_test, random_runs_follow_the_reference) {
    t_object* x = jbox_get_object(box_at("presets"));
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        line("presets lockall 0 ; presets clear");
        // The clearing line above may itself be recorded, so the history is dropped after it;
        // states[0] is then the set with nothing to undo.
        history.forget(x);  // each run starts a history of its own
        std::vector<std::string> states{set_text("presets", false)};
        std::size_t at = 0;  // the state the set is in
        for (int i = 0; i < 60; ++i) {
            std::string l = pool[random() % std::size(pool)];
            // Taken before the line runs: a higher count afterwards is how the test learns that a
            // step was recorded.
            std::size_t undoable = history.undo_count(x);
            line(l);
            take_out();
            if (l == ":undo presets") {
                if (at > 0) --at;
            } else if (l == ":redo presets") {
                if (at + 1 < states.size()) ++at;
            } else if (history.undo_count(x) > undoable || history.redo_count(x) == 0) {
                if (history.undo_count(x) > undoable) {
                    // A new step cuts off what could be redone. With five states and at = 2, the
                    // resize keeps three, the push makes four and at becomes 3.
                    states.resize(at + 1);
                    states.push_back(set_text("presets", false));
                    ++at;
                }
            }
            // Checked after lines that recorded nothing too: the set must then still be the one
            // the reference stands at.
            ASSERT_EQ(set_text("presets", false), states[at]) << l << " (step " << i << ")";
        }
        // The test on at keeps the unsigned index from wrapping below zero; a history that ran out
        // early shows in the check after the loop.
        while (at > 0 && history.undo_count(x) > 0) {
            line(":undo presets");
            ASSERT_EQ(set_text("presets", false), states[--at]);
        }
        EXPECT_EQ(at, 0u) << "undo all the way back";
        while (history.redo_count(x) > 0) {
            line(":redo presets");
            ASSERT_EQ(set_text("presets", false), states[++at]);
        }
        EXPECT_EQ(at + 1, states.size()) << "redo all the way";
        take_out();
    }
}

TEST_F(sequences_test, the_budget_keeps_the_newest_steps) {
    t_object* x = jbox_get_object(box_at("presets"));
    line(":undolimit 5 1");
    std::vector<std::string> states;
    for (int i = 0; i < 40; ++i) {
        states.push_back(set_text("presets", false));
        // Slots cycle through 1 to 7 while the value keeps changing: i = 7 stores 7.5 over the 0.5
        // in slot 1. So no store leaves the set as it was.
        line(":set freq " + std::to_string(i) + ".5 ; presets store " + std::to_string(i % 7 + 1));
        EXPECT_LE(history.undo_count(x), 5u);
        EXPECT_LE(history.bytes(x), std::size_t{1} << 20);
    }
    // states[i] is the set before step i, so the first undo must give states[39] and the fifth
    // states[35]; a sixth finds nothing.
    for (std::size_t i = 0; i < 5; ++i) {
        line(":undo presets");
        EXPECT_EQ(set_text("presets", false), states[states.size() - 1 - i]);
    }
    take_out();
    line(":undo presets");
    EXPECT_EQ(take_out(), "zev: " + std::to_string(line_number) + ": presets: nothing to undo\n") << "the oldest are gone";
    // A memory budget smaller than one step keeps that step alone, undoable once.
    line(":undolimit 1000 1 ; :redo presets ; :redo presets");
    std::string big_before = set_text("presets", false);
    // Fills slots 10 to 209, so that the one step that clears them has far more than 4096 bytes to
    // keep.
    for (int i = 0; i < 200; ++i) line("presets store " + std::to_string(i + 10));
    history.set_limits(1000, 4096);
    line("presets clear");
    EXPECT_EQ(history.undo_count(x), 1u);
    EXPECT_GT(history.bytes(x), 4096u);
    std::string cleared = set_text("presets", false);
    line("presets store 300");
    EXPECT_EQ(history.undo_count(x), 1u) << "the large step went first";
    // Undoing the small store leads to the cleared set, not to the full one, whose step is gone.
    line(":undo presets");
    EXPECT_EQ(set_text("presets", false), cleared);
}

// Each allocation of a step, failed in turn: the step happens as it would without a
// history and is either recorded whole (it undoes exactly) or said and not kept.
TEST_F(sequences_test, a_failed_allocation_records_nothing_half) {
    t_object* x = jbox_get_object(box_at("presets"));
    line("presets store 1 ; presets store 2 ; presets lock 2 1");
    const char* const steps[] = {"presets store 1", "presets store 3", "presets delete 1", "presets insert 1",
                                 "presets renumber", "presets read fault.xml", "presets active freq 0"};
    bool any_said = false;
    for (const char* step : steps) {
        bool completed = false;
        // n picks which allocation fails and grows until the step runs with no failure. The cap of
        // 500 turns a step that never gets there into a failed check instead of an endless loop.
        for (long n = 1; !completed && n < 500; ++n) {
            SCOPED_TRACE(std::string(step) + ", n = " + std::to_string(n));
            // Rebuilds the ground for every round: the file is written before slot 5 is stored, so
            // reading it back has something to change, and freq is active again before a step
            // turns it off.
            line(":set freq 3.5 ; presets store 1 ; presets writexml fault.xml ; presets store 5 ; presets active freq 1");
            line(":set freq 7.5 ; presets store 4");
            std::string before = set_text("presets");
            take_out();
            take_console();
            std::size_t undoable = history.undo_count(x);
            // Armed for the step's line alone, so building the comparison text is not disturbed;
            // whether it fired is read before disarming.
            fault_arm(fault_kind::alloc, n);
            line(step);
            completed = fault_fired(fault_kind::alloc) == 0;
            fault_disarm();
            bool said = false;
            for (const std::string& c : take_console()) said = said || c == "error: could not allocate the undo step; the history is cleared";
            take_out();
            any_said = any_said || said;
            if (history.undo_count(x) > undoable) {
                EXPECT_FALSE(said);
                line(":undo presets");
                EXPECT_EQ(set_text("presets"), before);
            } else if (said) {
                // The message speaks of the whole history, so the steps recorded before this one
                // must be gone as well.
                EXPECT_EQ(history.undo_count(x), 0u);
            }
        }
        EXPECT_TRUE(completed) << step;
    }
    // Without this the test could pass with every failure landing in the step's own work and none
    // in the recording.
    EXPECT_TRUE(any_said) << "no failure reached the history's own allocations";
}

}  // namespace
