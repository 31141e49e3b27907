// A patch with two storage objects and a few clients, driven by zev script lines so
// that each line is one step of the session's history.
#pragma once

#include <sstream>
#include <string>

#include "frame/vexilstorage.h"
#include "history/history.h"
#include "interpreter.h"
#include "support/patch_fixture.h"

class history_fixture : public patch_fixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs one script line (one step), then the host and the self-checks.
    void line(const std::string& text);
    // The whole preset set of the storage object at path as text: its slot list, names,
    // locks, active states, freq's values in free slots 3 and 9, and the XML and JSON files it would write, plus the clients'
    // live values when with_dump.
    std::string set_text(const char* path, bool with_dump = true);
    t_vexilstorage* storage(const char* path) { return static_cast<t_vexilstorage*>(jbox_get_object(box_at(path))); }
    t_object* box_at(const char* path) { return jpatcher_resolvebox(top, gensym(path), nullptr); }
    // What zev printed since the last take, standard output and errors.
    std::string take_out() { return std::exchange(out_text, {}); }

    zev_history& history = zev_history::get();
    std::ostringstream out, err;
    std::string out_text;
    long line_number = 0;
};
