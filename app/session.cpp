// A zev run. Everything that can make the run fail (the script file, the patcher
// document, the plug-ins) is read before anything runs, so that a failing run prints
// only its reason. The patcher is closed as a user would close it, and the host is reset
// afterwards so that nothing of the run outlives it.
#include "session.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <zev/document.h>
#include <zev/file.h>
#include <zev/patcher.h>
#include <zev/queue.h>

#include "history/history.h"
#include "interpreter.h"
#include "output.h"
#include "plugins.h"
#include "prompt.h"
#include "signals.h"

bool session_read_file(const std::string& path, std::string* text, std::string* why, std::size_t limit) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        *why = "a folder, not a file";
        return false;
    }
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        *why = std::strerror(errno);
        return false;
    }
    // A regular file is read in one piece (preset files run to hundreds of MB); a pipe
    // has no size and is read as a stream.
    std::streamoff size = file.tellg();
    if (size >= 0 && static_cast<std::size_t>(size) > limit) size = static_cast<std::streamoff>(limit);
    if (size >= 0 && file.seekg(0)) {
        text->resize(static_cast<std::size_t>(size));
        file.read(text->data(), size);
        text->resize(static_cast<std::size_t>(file.gcount()));
    } else {
        file.clear();
        std::ostringstream buffer;
        buffer << file.rdbuf();
        *text = buffer.str();
    }
    if (file.bad()) {
        *why = "read error";
        return false;
    }
    return true;
}

bool session_read_document(const std::string& path, t_document_patcher* document, std::string* why) {
    std::string text;
    if (!session_read_file(path, &text, why) || !document_parse(text, document, why)) {
        *why = path + ": " + *why;
        return false;
    }
    return true;
}

// The search path: the patcher document's own folder, then the default folder.
bool session_set_folders(const std::string& patcher, const std::string& default_folder, std::string* why) {
    short folder = 0;
    if (!default_folder.empty()) {
        folder = zev_folder_path(default_folder.c_str());
        if (!folder) {
            *why = default_folder + ": not a folder";
            return false;
        }
    }
    std::string own = std::filesystem::path(patcher).parent_path().string();
    zev_set_document_folder(zev_folder_path(own.empty() ? "." : own.c_str()));
    path_setdefault(folder);
    return true;
}

namespace {

bool refuse(std::ostream& err, const std::string& what) {
    err << "zev: " << what << '\n';
    return false;
}

bool script_is_stdin(const zev_options& options) { return options.script.empty() || options.script == "-"; }

}  // namespace

bool session_open(const zev_options& options, std::ostream& out, std::ostream& err, t_object** top) {
    std::string why;
    t_document_patcher document;
    if (!session_read_document(options.patcher, &document, &why)) return refuse(err, why);
    if (!session_set_folders(options.patcher, options.folder, &why)) return refuse(err, why);

    output_install(out);
    zev_history::get().install();
    if (!plugins_load(options.plugin_paths, &why)) {
        output_remove();
        return refuse(err, why);
    }
    *top = document_load(document);
    if (!*top) {
        output_remove();
        return refuse(err, options.patcher + ": could not make the patcher");
    }
    zev_run_until_idle();
    return true;
}

void session_close(t_object* top, std::ostream& out) {
    jpatcher_close(top);
    zev_run_until_idle();
    out.flush();
    zev_history::get().remove();
    output_remove();
    zev_reset();
}

bool session_read_script(const std::string& path, std::string* text, std::ostream& err) {
    std::string why;
    if (session_read_file(path, text, &why)) return true;
    return refuse(err, path + ": " + why);
}

int zev_session(const zev_options& options, std::istream& in, std::ostream& out, std::ostream& err) {
    std::string script;
    if (!script_is_stdin(options) && !session_read_script(options.script, &script, err)) return 1;
    bool at_prompt = script_is_stdin(options) && &in == &std::cin && isatty(STDIN_FILENO);
    // A script cut short by a signal still ends with the close a user would make.
    if (!at_prompt) zev_signals_catch();
    t_object* top = nullptr;
    if (!session_open(options, out, err, &top)) return 1;
    zev_interpreter interpreter(top, out, err);
    if (at_prompt) {
        prompt_run(interpreter);
    } else {
        std::istringstream lines(script);
        interpreter.run(script_is_stdin(options) ? in : lines, false);
    }
    session_close(interpreter.top(), out);
    if (zev_signal_caught()) return zev_signal_status();
    return interpreter.failed() ? 1 : 0;
}

bool session_is_storage(t_object* o) {
    static t_symbol* isstorage = gensym("isvexilstorage");
    return o && zgetfn(o, isstorage);
}
