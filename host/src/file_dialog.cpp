// File dialogs answered from a queue instead of a user.
//
// Each dialog takes the oldest answer; with none waiting it is cancelled, as a user who
// closes it would. The queue, the selected save type and the log of dialogs shown are
// cleared by zev_reset.
#include <cstring>
#include <deque>
#include <string>

#include "file_state.h"
#include "zev/console.h"
#include "zev/host.h"

namespace {

// Answers open and save dialogs from prepared texts, so code that asks for a file runs without
// anyone at the screen. A caller queues path texts or the word cancel; open_dialog and
// saveasdialog_extended then each draw one through next_answer, which splits it into a file name
// and a folder id. Both log a record before they return, cancelled or not, and give 0 for a choice
// and 1 for a cancel, leaving the caller's outputs untouched in the second case.
struct dialog_state {
    std::deque<std::string> answers;
    t_zev_filetype selected = 0;
    std::vector<t_dialog_record> shown;
};

dialog_state& dialogs() {
    static dialog_state s;
    return s;
}

// The comma expression makes the registration part of a constant's initializer, so it runs at
// static initialization with no call needed.
const bool reset_registered = (zev_add_reset_hook([] { dialogs() = dialog_state{}; }), true);

struct choice {
    std::string name;
    short path = 0;
};

// The next answer as a file in a folder; false when the dialog is cancelled.
bool next_answer(choice* out) {
    dialog_state& s = dialogs();
    if (s.answers.empty()) return false;
    std::string answer = std::move(s.answers.front());
    // Taken off the queue before it is examined, so an unusable answer is spent as well and the
    // next dialog gets the one after it.
    s.answers.pop_front();
    if (answer == "cancel") return false;
    char name[max_path_chars];
    if (path_frompotentialpathname(answer.c_str(), &out->path, name) != ZEV_ERR_NONE) {
        error("dialog answer names no file in an existing folder: %s", answer.c_str());
        return false;
    }
    out->name = name;
    return true;
}

t_dialog_record new_record(bool save, const t_zev_filetype* typelist, short numtypes) {
    t_dialog_record r;
    r.save = save;
    for (short i = 0; typelist && i < numtypes; ++i) r.types.push_back(typelist[i]);
    return r;
}

void copy_name(const std::string& name, char* out) {
    // A longer name is cut to max_path_chars - 1 bytes, which leaves room for the terminator; out
    // must hold max_path_chars.
    std::size_t n = name.size() < static_cast<std::size_t>(max_path_chars) ? name.size()
                                                                             : static_cast<std::size_t>(max_path_chars) - 1;
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

}  // namespace

void dialog_answer_push(const char* answer) { dialogs().answers.emplace_back(answer ? answer : "cancel"); }

void dialog_answers_clear() { dialogs().answers.clear(); }

long dialog_answers_pending() { return static_cast<long>(dialogs().answers.size()); }

const std::vector<t_dialog_record>& dialogs_shown() { return dialogs().shown; }

short open_dialog(char* name, short* path, t_zev_filetype* type, const t_zev_filetype* typelist, short numtypes) {
    t_dialog_record r = new_record(false, typelist, numtypes);
    choice c;
    r.cancelled = !next_answer(&c);
    dialogs().shown.push_back(r);
    if (r.cancelled) return 1;
    if (name) copy_name(c.name, name);
    if (path) *path = c.path;
    if (type) *type = zev::file_detail::file_type(zev::file_detail::full_name(c.path, c.name));
    return 0;
}

void saveas_setselectedtype(t_zev_filetype type) { dialogs().selected = type; }

short saveasdialog_extended(char* name, short* path, t_zev_filetype* type, const t_zev_filetype* typelist,
                            short numtypes) {
    t_zev_filetype selected = dialogs().selected;
    // A selected type serves one dialog only, even if that dialog is then cancelled.
    dialogs().selected = 0;
    t_dialog_record r = new_record(true, typelist, numtypes);
    r.selected = selected;
    // name goes both ways: the caller's proposal must be logged before the chosen name overwrites
    // it.
    if (name) r.proposed.assign(name, strnlen(name, static_cast<std::size_t>(max_path_chars)));
    choice c;
    r.cancelled = !next_answer(&c);
    dialogs().shown.push_back(r);
    if (r.cancelled) return 1;
    if (name) copy_name(c.name, name);
    if (path) *path = c.path;
    if (type) {
        // The type the extension gives wins; the selected type counts only when extension_type
        // returns 0.
        t_zev_filetype by_name = zev::file_detail::extension_type(c.name);
        *type = by_name ? by_name : selected;
    }
    return 0;
}
