/*
 * Runs the tool and the plug-in's host in the test's own process, on files in the fixture's
 * temporary folder. write_with_zev brings the host up from nothing, loads a document, feeds it a
 * script that leaves preset files in the folder, and takes it all down again. run then calls the
 * tool's main function on such files with string streams for its output. Both work on the same
 * global host state, so run expects no live objects or open files afterwards, and a test can mix
 * the two in any order.
 */
#include "tool_fixture.h"

#include <sstream>

#include <zev/document.h>
#include <zev/file.h>
#include <zev/patcher.h>
#include <zev/queue.h>

#include "frame/vexilstorage.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "life/lifecycle.h"
#include "output.h"
#include "tool.h"

const char* const synth_document = R"({"patcher": {"name": "synth", "boxes": [
    {"class": "vexilstorage", "varname": "presets", "args": ["presets", "@autorestore", 0, "@savemode", 0]},
    {"class": "vexil", "varname": "freq", "value": [440.0]},
    {"class": "vexil", "varname": "mode", "value": ["saw"]},
    {"class": "patcher", "varname": "osc", "patcher": {"boxes": [
        {"class": "vexil", "varname": "gain", "value": [0.5, 2]},
        {"class": "vexil", "varname": "a b", "value": [1]}]}}]}})";

std::string synth_with_activewritemode(int mode) {
    std::string doc = synth_document;
    std::string from = "\"@savemode\", 0";
    // The text becomes "@savemode", 0, "@activewritemode", 1 for mode 1. synth_document must keep
    // that exact spelling, blank included, or replace throws on a position that was not found.
    doc.replace(doc.find(from), from.size(), from + ", \"@activewritemode\", " + std::to_string(mode));
    return doc;
}

namespace {

void replace_all(std::string& text, const std::string& what, const std::string& with) {
    // Goes on behind the text just put in, so a replacement that contains what is searched for
    // cannot loop.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

tool_result vexiltool::run(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"vexiltool"};
    for (const std::string& a : args) words.push_back(a.starts_with("@") ? full(a.substr(1)) : a);
    // These point into the strings of words, so words must be complete before the first pointer is
    // taken and must outlive the call.
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    long blocks = sysmem_liveblocks();
    std::ostringstream out, err;
    tool_result r;
    r.status = vexiltool_main(static_cast<int>(argv.size()), argv.data(), out, err);
    r.out = out.str();
    r.err = err.str();
    replace_all(r.out, dir + "/", "");
    replace_all(r.err, dir + "/", "");
    EXPECT_EQ(zev_live_objects(), 0);
    // Compared with the count from before the run, so blocks held earlier do not count against the
    // tool.
    EXPECT_EQ(sysmem_liveblocks(), blocks);
    EXPECT_EQ(sysfile_open_count(), 0);
    return r;
}

std::string vexiltool::write_with_zev(const std::string& document, const std::string& script) {
    zev_reset();
    kit_register();
    // The classes must be registered before the document is loaded, and the default folder set
    // before the script runs, because the scripts write to bare file names.
    vexilstorage_register();
    path_setdefault(zev_folder_path(dir.c_str()));
    std::ostringstream out, err;
    output_install(out);
    t_document_patcher doc;
    std::string why;
    EXPECT_TRUE(document_parse(document, &doc, &why)) << why;
    t_object* top = document_load(doc);
    zev_run_until_idle();
    zev_interpreter z(top, out, err);
    std::istringstream in(script);
    z.run(in, false);
    // Closing may queue work, so the queue is run once more before the output goes away and the
    // host is reset.
    jpatcher_close(z.top());
    zev_run_until_idle();
    output_remove();
    path_setdefault(0);
    zev_reset();
    EXPECT_EQ(err.str(), "");
    return out.str();
}
