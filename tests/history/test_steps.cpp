// Every kind of step: done, undone and redone, the whole preset set compared byte for
// byte with what it was before and after.
#include <zev/text.h>

#include <zev/dict.h>
#include <zev/param.h>

#include "history_fixture.h"
#include "prompt.h"

namespace {

// Lines that give both storage objects a set with names, a lock, a gap (slot 3) and a
// free slot with a stored value (slot 9 of freq), written once so the files exist.
const char* const prepare[] = {
    "presets store 1 ; presets store 2 second ; other store 1",
    ":set freq 220.0 ; :set osc::gain 0.75 ; :set long 9 8 7 6 5",
    "presets store 4 ; presets lock 4 1 ; presets slotname 1 first",
    "presets setstoredvalue freq 9 1.5",
    "presets writejson set.json ; presets writexml set.xml",
    ":set freq 110.0 ; :set mode sine 2",
    "presets storagewindow ; presets clientwindow",
};

struct step_case {
    const char* step;
    const char* path = "presets";  // whose set the step changes
};

const step_case steps[] = {
    {"presets store 1"},
    {"presets store 3 third"},
    {"presets store freq 2"},
    {"presets store osc 2"},
    {"presets storenext"},
    {"presets storeagain"},
    {"presets delete 2"},
    {"presets delete"},
    {"presets clear"},
    {"presets copy 1 5"},
    {"presets copy 2 1"},
    {"presets copy 1"},
    {"other copy presets 2 3", "other"},
    {"other copy presets 1", "other"},
    {"presets insert 1"},
    {"presets insert 2"},
    {"presets insert 7"},
    {"presets remove 1"},
    {"presets remove 2"},
    {"presets renumber"},
    {"presets slotname 2 renamed"},
    {"presets slotname 2"},
    {"presets lock 1 1"},
    {"presets lock 4"},
    {"presets lockall 1"},
    {"presets lockall 0"},
    {"presets setstoredvalue freq 1 9.5"},
    {"presets setstoredvalue long 2 1 2"},
    {"presets setstoredvalue freq 3 2.0"},
    {"presets setall freq 7.0"},
    {"presets active freq 0"},
    {"presets active osc 0"},
    {":edit storage presets freq 1 5.5"},
    {":edit storage presets long 2 1 2 3 4 5 6 7"},
    {":edit clients presets freq active 0"},
    {":edit storage presets gain active 0"},
    {":rename freq frequency"},
    {":rename osc::gain level"},
    {":rename osc sub"},
    {"presets read set.json"},
    {"presets read set.xml"},
    {"presets store 1 ; presets delete 2 ; presets insert 1 ; presets slotname 3 x ; presets remove 5"},
    {"presets remove 1 ; presets remove 1 ; presets renumber ; presets clear ; presets read set.xml"},
    {"presets delete 1 ; presets delete -1"},
};

class steps_test : public history_fixture {};

TEST_F(steps_test, each_kind_undoes_and_redoes_exactly) {
    for (const char* l : prepare) line(l);
    ASSERT_EQ(take_out(), "") << "the preparation";
    for (const step_case& c : steps) {
        SCOPED_TRACE(c.step);
        // Each case starts from the prepared set again: the file brings it back, and the
        // read itself is undone once the case is over.
        std::string before = set_text(c.path);
        line(c.step);
        std::string after = set_text(c.path);
        ASSERT_NE(before, after) << "the step changed nothing";
        std::vector<std::string> shown;
        take_out();
        line(std::string(":undo ") + c.path);
        EXPECT_EQ(set_text(c.path), before);
        std::string undone = take_out();
        EXPECT_EQ(undone.rfind(std::string(c.path) + ": undo ", 0), 0u) << undone;
        line(std::string(":redo ") + c.path);
        EXPECT_EQ(set_text(c.path), after);
        EXPECT_EQ(take_out().rfind(std::string(c.path) + ": redo ", 0), 0u);
        line(std::string(":undo ") + c.path);
        ASSERT_EQ(set_text(c.path), before);
        take_out();
    }
}

TEST_F(steps_test, a_step_is_named_after_its_statements) {
    line("presets storagewindow");
    line("presets store 1 ; :set freq 3.0 ; presets store 2 \"a b\"");
    line("other copy presets 1");
    line(":edit storage presets freq 1 5.5");
    take_out();
    line(":undo");
    line(":undo");
    line(":undo");
    line(":undo");
    EXPECT_EQ(take_out(),
              "presets: undo :edit storage presets freq 1 5.5\n"
              "other: undo copy presets 1\n"
              "presets: undo store 1 ; store 2 \"a b\"\n"
              "zev: 8: nothing to undo\n");
    line(":redo");
    line(":redo other");
    line(":redo presets");
    EXPECT_EQ(take_out(),
              "presets: redo store 1 ; store 2 \"a b\"\n"
              "other: redo copy presets 1\n"
              "presets: redo :edit storage presets freq 1 5.5\n");
}

TEST_F(steps_test, what_is_not_a_step) {
    line("presets store 1");
    // Recalls change clients, not the set; a lock that was already so and a failed
    // remove change nothing.
    for (const char* l : {"presets recall 1", "presets recall 1 1 0.5", "presets lock 1", "presets remove 0 ; presets remove 9",
                          "presets getslotlist", ":set freq 5.0", "presets write set.xml"})
        line(l);
    EXPECT_EQ(history.undo_count(jbox_get_object(box_at("presets"))), 1u);
    take_out();
    line(":undo presets ; :undo presets");
    EXPECT_EQ(take_out(), "presets: undo store 1\nzev: 9: presets: nothing to undo\n");
}

TEST_F(steps_test, a_new_step_drops_the_redo_steps) {
    line("presets store 1");
    line("presets store 2");
    line(":undo");
    line("presets store 3");
    take_out();
    line(":redo presets");
    EXPECT_EQ(take_out(), "zev: 5: presets: nothing to redo\n");
    line(":undo ; :undo ; :undo");
    EXPECT_EQ(take_out(), "presets: undo store 3\npresets: undo store 1\nzev: 6: nothing to undo\n");
}

TEST_F(steps_test, unsaved_follows_what_was_last_written) {
    struct unsaved_case {
        const char* line;
        char unsaved;
    };
    const unsaved_case cases[] = {
        {"presets store 1", 1}, {"presets writexml set.xml", 0}, {"presets store 2", 1},
        {":undo presets", 0},  // back to what was written
        {":undo presets", 1}, {":redo presets", 0}, {":redo presets", 1},
        // A write in the middle of a step matches no state between steps.
        {"presets writexml set.xml ; presets store 3", 1}, {":undo presets ; :redo presets", 1},
        // A read gives the file's set: undone, the set differs from it.
        {"presets read set.xml", 0}, {":undo presets", 1}, {":redo presets", 0},
    };
    t_vexilstorage* x = storage("presets");
    for (const unsaved_case& c : cases) {
        line(c.line);
        EXPECT_EQ(x->unsaved, c.unsaved) << c.line << " (line " << line_number << ")";
    }
}

TEST_F(steps_test, undo_touches_no_file) {
    line("presets store 1");
    line("presets writexml set.xml");
    std::string written = set_text("presets", false);
    line("presets store 2 ; presets delete 1");
    line(":undo presets ; :undo presets ; :redo presets");
    line("presets read set.xml");
    EXPECT_EQ(set_text("presets", false), written);
}

TEST_F(steps_test, a_change_outside_a_step_voids_the_history) {
    line("presets store 1");
    send(box_at("presets"), "store 2");
    idle();
    take_out();
    line(":undo presets");
    EXPECT_EQ(take_out(), "zev: 2: presets: nothing to undo\n");
    // So does a purge, which frees the items the steps name.
    line("presets store 3");
    line("presets purge");
    line(":undo presets");
    EXPECT_EQ(take_out(), "zev: 5: presets: nothing to undo\n");
    // What a new storage object reads as it starts is where its history begins.
    line("presets writejson more.json");
    take_dump();
    line(":new more vexilstorage more @savemode 0");
    EXPECT_EQ(take_dump(), std::vector<std::string>{"read more.json 1"});
    line(":undo more");
    EXPECT_EQ(take_out(), "zev: 8: more: nothing to undo\n");
}

// The preset set the parameter system would be given now, as JSON.
std::string parameter_value(t_object* x) {
    long ac = 0;
    t_atom* av = nullptr;
    if (zev_parameter_getvalue(x, &ac, &av) != ZEV_ERR_NONE) return "";
    std::string text = ac == 1 && atomisdictionary(av) ? dictionary_tojson(reinterpret_cast<t_dictionary*>(atom_getobj(av))) : "";
    sysmem_freeptr(av);
    return text;
}

TEST_F(steps_test, the_parameter_system_hears_of_an_undo_as_of_the_edit) {
    t_object* x = jbox_get_object(box_at("presets"));
    line("presets parameter_enable 1");
    line("presets store 1");
    std::string stored = parameter_value(x);
    line("presets store 2 ; presets lock 2 1");
    std::string both = parameter_value(x);
    ASSERT_NE(stored, both);
    for (const char* l : {":undo presets", ":redo presets"}) {
        long heard = zev_parameter_calls(x).value_changed;
        line(l);
        EXPECT_EQ(zev_parameter_calls(x).value_changed, heard + 1) << l;
    }
    EXPECT_EQ(parameter_value(x), both);
    line(":undo presets");
    EXPECT_EQ(parameter_value(x), stored);
}

TEST_F(steps_test, the_prompt_offers_storage_objects_after_undo_and_redo) {
    const std::vector<std::string> storages{"other", "presets"};
    EXPECT_EQ(prompt_complete(top, {":undo"}, ""), storages);
    EXPECT_EQ(prompt_complete(top, {":redo"}, "p"), std::vector<std::string>{"presets"});
}

}  // namespace
