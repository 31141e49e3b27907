// Dialogs answered from the queue, the file watcher through the idle turns, and
// file-usage gathering.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "file_fixture.h"
#include "zev/console.h"
#include "zev/patcher.h"
#include "zev/queue.h"

namespace {

// Tests three host services that reach the test's own code or answers indirectly. Dialogs take
// their answers in order from a queue filled beforehand, and each one shown is logged. A file
// watcher looks for changes during zev_run_until_idle and sends filechanged to its owner, which
// records them. The usage gatherer walks a patcher, asking each test box for its file and for the
// patcher inside it. The answer queue and the dialog log belong to the host and are emptied by
// zev_reset.
const t_zev_filetype two_types[] = {fourcc("vSto"), fourcc("vStx")};

// The status is 0 for an answer and 1 for a cancel; the initial -1 values are neither, so an
// output that was not written shows.
struct dialog_result {
    short status = -1;
    std::string name;
    short path = -1;
    t_zev_filetype type = 0;
};

// Name and type start with marker values, so that a cancelled dialog can be seen to leave them
// unchanged.
dialog_result open_one() {
    dialog_result r;
    char name[max_path_chars] = "untouched";
    r.type = fourcc("none");
    r.status = open_dialog(name, &r.path, &r.type, two_types, 2);
    r.name = name;
    return r;
}

// The name buffer works both ways: it takes the proposed name in and brings the chosen one out, or
// keeps the proposal on a cancel.
dialog_result save_one(const char* proposed) {
    dialog_result r;
    char name[max_path_chars];
    std::snprintf(name, sizeof name, "%s", proposed);
    r.status = saveasdialog_extended(name, &r.path, &r.type, two_types, 2);
    r.name = name;
    return r;
}

TEST_F(file_test, dialogs_take_the_queued_answers_and_cancel_when_there_is_none) {
    path_setdefault(path_);
    put("s.json", "{}");
    t_zev_fileinfo info{fourcc("vSto")};
    path_setfileinfo("s.json", path_, &info);
    // The file a.xml is not created here, so its type can only come from the extension.
    dialog_answer_push(full("a.xml").c_str());
    dialog_answer_push("cancel");
    dialog_answer_push("s.json");  // a plain name is in the default folder
    EXPECT_EQ(dialog_answers_pending(), 3);

    dialog_result r = open_one();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.name, "a.xml");
    EXPECT_EQ(r.path, path_);
    EXPECT_EQ(r.type, fourcc("TEXT"));
    r = open_one();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.name, "untouched");
    r = open_one();
    EXPECT_EQ(r.type, fourcc("vSto"));  // the stored code of a file that exists
    r = open_one();                      // nothing left
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.type, fourcc("none"));

    // The save dialog types a new file by its extension, else by the selected type.
    struct {
        const char* answer;
        t_zev_filetype selected;
        t_zev_filetype type;
    } saves[] = {{"n.json", fourcc("vStx"), fourcc("JSON")},
                 {"n.xml", 0, fourcc("TEXT")},
                 {"plain", fourcc("vStx"), fourcc("vStx")},
                 {"plain", 0, 0}};
    for (const auto& c : saves) {
        dialog_answer_push(c.answer);
        // Skipped for a selected type of 0, so those rows also show that the selection of the row
        // before is not carried over: the second \"plain\" gets 0, not vStx.
        if (c.selected) saveas_setselectedtype(c.selected);
        r = save_one("proposed.json");
        EXPECT_EQ(r.status, 0) << c.answer;
        EXPECT_EQ(r.name, c.answer);
        EXPECT_EQ(r.path, path_);
        EXPECT_EQ(r.type, c.type) << c.answer;
    }
    r = save_one("proposed.json");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.name, "proposed.json");

    const auto& shown = dialogs_shown();
    // Four open dialogs, four answered saves and one cancelled save make nine, so cancelled
    // dialogs are logged too and index 4 is the first save.
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_FALSE(shown[0].save);
    EXPECT_TRUE(shown[1].cancelled);
    EXPECT_EQ(shown[0].types, std::vector<t_zev_filetype>(two_types, two_types + 2));
    EXPECT_TRUE(shown[4].save);
    EXPECT_EQ(shown[4].proposed, "proposed.json");
    EXPECT_EQ(shown[4].selected, fourcc("vStx"));
    EXPECT_EQ(shown[5].selected, 0u);  // the selection is used up by one dialog

    std::vector<std::string> lines;
    zev_set_console_sink([&](const t_console_line& l) { lines.push_back(l.text); });
    // An answer in a folder that does not exist counts as a cancel and prints one console line
    // with the pathname.
    dialog_answer_push(full("nofolder/a.json").c_str());
    EXPECT_EQ(open_one().status, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("nofolder/a.json"), std::string::npos);

    dialog_answer_push("a.json");
    dialog_answers_clear();
    EXPECT_EQ(open_one().status, 1);
    dialog_answer_push("a.json");
    zev_reset();
    EXPECT_EQ(dialog_answers_pending(), 0);
    EXPECT_TRUE(dialogs_shown().empty());
}

// Has no file of its own; it keeps the name and folder id of each filechanged message in the order
// they arrive.
struct t_watch_owner : t_object {
    std::vector<std::pair<std::string, short>> changes;
};

void watch_owner_changed(t_watch_owner* x, t_symbol* name, short path) { x->changes.emplace_back(name->s_name, path); }

t_watch_owner* watch_owner_new() {
    // The static initialiser registers the class on the first call only; later calls just allocate
    // another object of it.
    static t_class* c = [] {
        // The cast gives the null free function a type from which the template can deduce its
        // argument.
        t_class* k = class_new<t_watch_owner>("test_watch_owner", watch_owner_new,
                                              static_cast<void (*)(t_watch_owner*)>(nullptr));
        class_addmethod(k, watch_owner_changed, "filechanged", ZEV_PRIVATE);
        class_register(ZEV_CLASS_NOBOX, k);
        return k;
    }();
    return object_alloc<t_watch_owner>(c);
}

TEST_F(file_test, a_started_watcher_reports_each_change_once_in_the_idle_turns) {
    t_watch_owner* owner = watch_owner_new();
    t_object* w = filewatcher_new(owner, path_, "a.json");
    ASSERT_NE(w, nullptr);
    // Clears the list after counting, so each call returns only the changes reported since the one
    // before.
    auto reports = [&] {
        zev_run_until_idle();
        size_t n = owner->changes.size();
        owner->changes.clear();
        return n;
    };

    put("a.json", "1");
    EXPECT_EQ(reports(), 0u);  // not started
    filewatcher_start(w);
    EXPECT_EQ(reports(), 0u);  // unchanged since the start
    put("a.json", "22");
    zev_run_until_idle();
    ASSERT_EQ(owner->changes.size(), 1u);
    EXPECT_EQ(owner->changes[0], std::make_pair(std::string("a.json"), path_));
    owner->changes.clear();
    EXPECT_EQ(reports(), 0u);

    // A file replaced, as every writer here replaces one, by one of the same size
    // within the same tick of the clock.
    struct stat before;
    // The new file has the same size, 2 bytes, and is given the old access and modification times.
    // A watcher comparing only size and time would miss it; something like the inode number has to
    // tell the two apart.
    ASSERT_EQ(::stat(full("a.json").c_str(), &before), 0);
    put("a.json.new", "33");
    std::filesystem::rename(full("a.json.new"), full("a.json"));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, full("a.json").c_str(), times, 0), 0);
    EXPECT_EQ(reports(), 1u);

    put("b.json", "other");
    filewatcher_touch(path_, "b.json");
    EXPECT_EQ(reports(), 0u);  // another file
    filewatcher_touch(path_, "a.json");
    EXPECT_EQ(reports(), 1u);  // marked without touching the disk

    filewatcher_stop(w);
    put("a.json", "333");
    EXPECT_EQ(reports(), 0u);
    filewatcher_start(w);
    EXPECT_EQ(reports(), 0u);  // what happened while stopped is the new state
    std::filesystem::remove(full("a.json"));
    EXPECT_EQ(reports(), 1u);

    // Freeing the owner does not free the watcher, so w is still valid here and needs its own
    // object_free.
    object_free(owner);  // a watcher that outlives its owner stays quiet
    put("a.json", "4444");
    zev_run_until_idle();
    object_free(w);
    EXPECT_EQ(filewatcher_new(nullptr, 31000, "a.json"), nullptr);
    EXPECT_EQ(filewatcher_new(nullptr, path_, "../a.json"), nullptr);
}

// A box that names one file, and a box that holds a patcher of such boxes.
struct t_usage_box : t_object {
    t_symbol* file = nullptr;
    // Owned by the box and freed with it; null in a box made with a single argument.
    t_object* inner = nullptr;
};

// The fixed folder id 7 marks entries that come from a box, as opposed to the one added directly
// with path_.
void usage_box_fileusage(t_usage_box* x, t_object* gatherer) {
    fileusage_addfile(gatherer, 0, x->file->s_name, 7);
}

// A box holds at most one patcher, so every index but 0 gives null.
t_object* usage_box_subpatcher(t_usage_box* x, long index, void*) { return index == 0 ? x->inner : nullptr; }

void usage_box_free(t_usage_box* x) {
    if (x->inner) object_free(x->inner);
}

// Set by usage_register, which has to run before the first box is made because usage_box_new
// allocates from it.
t_class* usage_class = nullptr;

// The first atom names the box's file, and a second one asks for an inner patcher. With
// \"outer.json inner.json\" the inner box gets one atom, av + 1, so the nesting ends after one
// level.
t_usage_box* usage_box_new(t_symbol*, long ac, t_atom* av) {
    auto* x = object_alloc<t_usage_box>(usage_class);
    if (!x) return nullptr;
    x->file = atom_getsym(av);
    if (ac > 1) {
        // The objects bound to #P and #B are passed where a top patcher gets two nulls, and are
        // read while the box is being made.
        x->inner = jpatcher_new(gensym("inner"), gensym("#P")->s_thing, gensym("#B")->s_thing);
        jpatcher_newbox(x->inner, gensym("test_usage_box"), 1, av + 1, sym_empty(), nullptr);
    }
    return x;
}

void usage_register() {
    // The class stays registered for the whole process, so a second call must not create it again.
    if (usage_class) return;
    usage_class = class_new("test_usage_box", usage_box_new, usage_box_free);
    class_addmethod(usage_class, usage_box_fileusage, "fileusage", ZEV_PRIVATE);
    class_addmethod(usage_class, usage_box_subpatcher, "subpatcher", ZEV_PRIVATE);
    class_register(ZEV_CLASS_BOX, usage_class);
}

TEST_F(file_test, the_gatherer_records_the_files_of_every_object_below_a_patcher) {
    usage_register();
    t_object* g = fileusage_gatherer_new();
    ASSERT_NE(g, nullptr);
    fileusage_addfile(g, 3, "direct.json", path_);
    // A null gatherer is ignored, so lost.json must not turn up among the entries below.
    fileusage_addfile(nullptr, 0, "lost.json", path_);

    t_object* top = jpatcher_new(gensym("top"), nullptr, nullptr);
    t_atom av[2];
    atom_setsym(av, gensym("outer.json"));
    atom_setsym(av + 1, gensym("inner.json"));
    ASSERT_NE(jpatcher_newbox(top, gensym("test_usage_box"), 2, av, gensym("a"), nullptr), nullptr);
    atom_setsym(av, gensym("last.xml"));
    jpatcher_newbox(top, gensym("test_usage_box"), 1, av, gensym("b"), nullptr);
    fileusage_gather(top, g);

    std::vector<t_fileusage_entry> got = fileusage_entries(g);
    ASSERT_EQ(got.size(), 4u);
    // Entries keep the order of gathering: a box's own file, then those of the patcher inside it,
    // then the next box.
    const char* names[] = {"direct.json", "outer.json", "inner.json", "last.xml"};
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].name, names[i]);
    EXPECT_EQ(got[0].flags, 3);
    EXPECT_EQ(got[0].path, path_);
    EXPECT_EQ(got[3].path, 7);
    // An object that is not a gatherer gives an empty list.
    EXPECT_TRUE(fileusage_entries(top).empty());
    jpatcher_close(top);
    object_free(g);
}

}  // namespace
