// The reference model of the walk: the slot store as a user sees it, small enough to be
// obviously right. A state is what the storage object answers (getslotlist,
// getlockedslots, getslotname, getstoredvalue, dump); the model predicts the state after
// the steps it can follow (stores, recalls, slot edits, copies, stored-value access, a
// read of a file it wrote) from the state before, and the walk compares the prediction
// with the answers. After any other step the model takes the answers as they are.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <zev/atom.h>

#include "steps.h"

struct t_slotstate {
    bool locked = false;
};

struct t_state {
    std::map<long, t_slotstate> used;
    std::map<long, std::string> names;                        // of the probe slots
    std::map<long, std::map<std::string, std::string>> values; // slot -> client -> atom text
    std::map<std::string, std::string> live;                  // client -> its value, as dump gives it
    std::map<std::string, std::string> cached;                // client -> the value the object holds for it
    std::set<std::string> plain;                              // clients that take a recalled value as it is
    std::vector<std::string> clients;                          // getclientlist, in order
    bool watching = false;                                     // autowatch: a write is read back
};

// The slots whose numbers the model follows; steps naming others are not followed.
inline constexpr long model_slots = 10;
// The slots whose names and values the state holds: those above, and the few others a
// step can name, so that the model sees what a renumbering would move into view.
std::vector<long> probe_slots();
// Whether the model can hold what the store has at slot n: a slot it follows, or the
// largest, which no edit moves (an insert is refused while it is used).
bool held_slot(long n);

// A step's words as the walk sends them: the atoms of its text, with the word NaN a
// float NaN.
std::vector<t_atom> step_atoms(std::string_view text);

class t_model {
public:
    // Before a step: the state the storage object answers now.
    void before(const t_state& now) { state_ = now; }
    // Whether the model may follow step (predict can still decline): a step it cannot
    // follow needs no state before it.
    static bool may_follow(const t_step& step);
    // The prediction for step, or none when the model cannot follow it.
    std::optional<t_state> predict(const t_step& step);
    // What differs between a prediction and the answers after the step ("" when
    // nothing); live values are compared only for the clients the prediction recalled.
    std::string compare(const t_state& predicted, const t_state& answered) const;
    // Clients whose active flag a step may have changed: a recall leaves them alone.
    void note(const t_step& step);
    // A step the model did not follow: a file it names may now hold anything.
    void unfollowed(const t_step& step);

    using rule = bool (t_model::*)(t_state& s, const t_step& step);

private:
    // The rules change the state as the step must; false when the model cannot follow
    // the step after all (a slot beyond those it follows, a file it did not see written).
    static const std::map<std::string_view, rule>& rules();
    bool store_rule(t_state& s, const t_step& step);
    bool recall_rule(t_state& s, const t_step& step);
    bool name_rule(t_state& s, const t_step& step);
    bool lock_rule(t_state& s, const t_step& step);
    bool lockall_rule(t_state& s, const t_step& step);
    bool delete_rule(t_state& s, const t_step& step);
    bool clear_rule(t_state& s, const t_step& step);
    bool copy_rule(t_state& s, const t_step& step);
    bool insert_rule(t_state& s, const t_step& step);
    bool remove_rule(t_state& s, const t_step& step);
    bool renumber_rule(t_state& s, const t_step& step);
    bool setvalue_rule(t_state& s, const t_step& step);
    bool write_rule(t_state& s, const t_step& step);
    bool read_rule(t_state& s, const t_step& step);
    bool query_rule(t_state& s, const t_step& step);

    void store(t_state& s, long n) const;
    void remove_slot(t_state& s, long n) const;
    void shift_up(t_state& s, long n) const;
    bool copy(t_state& s, long src, long dst) const;
    bool recall(t_state& s, long n);
    bool read_back(t_state& s, const std::string& file) const;

    t_state state_;
    std::set<std::string> recalled_;                 // clients whose live value the last prediction set
    std::set<std::string> untouchable_;              // made inactive or interpolating: not predicted
    std::map<std::string, t_state> written_;         // file -> the state it was written from
    bool changemode_ = false;                         // set once any changemode step ran
};
