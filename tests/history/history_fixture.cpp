/*
 * Gives the history tests a small patch with the undo history installed, a way to run one
 * interpreter line, and a way to turn a storage object's state into text that can be compared
 * before and after. The history is installed before the first box is made, and set-up ends by
 * letting queued work run.
 */
#include "history_fixture.h"

#include "persist/dict.h"
#include "persist/xml.h"

void history_fixture::SetUp() {
    patch_fixture::SetUp();
    history.install();
    history.set_limits(zev_history::default_steps, zev_history::default_bytes);
    make("vexilstorage", "presets @savemode 0 @autorestore 0 @activewritemode 1", "presets");
    make("vexilstorage", "other @savemode 0 @autorestore 0", "other");
    set(make("vexil", "", "freq"), "440.0");
    set(make("vexil", "", "mode"), "saw 1");
    set(make("vexil", "", "long"), "1 2 3 4 5 6");
    t_object* osc = subpatcher("osc");
    set(make("vexil", "", "gain", osc), "0.5");
    set(make("numbox", "", "pan", osc), "3");
    idle();
}

void history_fixture::TearDown() {
    // The patch goes first, while the history is still installed, in the reverse of the set-up
    // order.
    patch_fixture::TearDown();
    history.remove();
}

void history_fixture::line(const std::string& text) {
    // Each line gets a new interpreter, while line_number runs on, so messages are numbered as in
    // one script.
    zev_interpreter z(top, out, err);
    z.run_line(text, ++line_number);
    idle();
    out_text += out.str() + err.str();
    out.str("");
    err.str("");
}

std::string history_fixture::set_text(const char* path, bool with_dump) {
    t_object* b = box_at(path);
    std::string text;
    for (const char* ask_for : {"dump", "getslotlist", "getslotnamelist 1", "getlockedslots", "getactive freq",
                                "getactive osc::gain", "getstoredvalue freq 3", "getstoredvalue freq 9"}) {
        if (!with_dump && std::string(ask_for) == "dump") continue;
        for (const std::string& l : ask(b, ask_for)) text += l + "\n";
    }
    t_vexilstorage* x = storage(path);
    EXPECT_EQ(xml_write(x), 0);
    if (x->textbuf) text.append(x->textbuf.get(), static_cast<std::size_t>(x->textlen));
    // Frees the text that xml_write left in the object, so that taking the snapshot does not
    // change what it holds.
    x->textbuf.reset();
    std::string json;
    presets_tojson(x, &json);
    return text + json;
}
