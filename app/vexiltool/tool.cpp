// vexiltool's entry and what its commands share; see tool.h.
#include "tool.h"

#include <ostream>

#include <zev/file.h>
#include <zev/text.h>


// Runs one command from parsed options and holds the steps that commands share: loading a preset
// file, reporting a failure, writing a result, and putting paths, values and slot headings into
// text. One tool_run carries the options, both streams and the host through the command, whose
// return value is handed back as the exit status. tool_load reports its own failures through
// tool_fail, while tool_write leaves the reporting to its caller.
int vexiltool_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    tool_options options;
    std::string error;
    if (!tool_options_parse(argc, argv, &options, &error)) {
        err << "vexiltool: " << error << '\n' << tool_usage();
        return exit_error;
    }
    if (options.help) {
        out << tool_usage();
        return 0;
    }
    // run refers to options and does not copy it, so options must outlive run.
    tool_run run{options, out, err, {}};
    if (options.command == "show") return tool_show(run);
    if (options.command == "check") return tool_check(run);
    if (options.command == "convert") return tool_convert(run);
    if (options.command == "diff") return tool_diff(run);
    // A command that matches no test above ends here, so a new one needs its own test before this
    // line.
    return tool_rename(run);
}

int tool_fail(tool_run& run, const std::string& file, const std::string& why) {
    run.err << "vexiltool: " << visible_text(file) << ": " << visible_text(why) << '\n';
    return exit_error;
}

bool tool_load(tool_run& run, const std::string& path, preset_file* f, preset_set* set) {
    std::string why;
    read_notes notes;
    // The load runs only after a successful read, so why holds the reason of whichever step
    // failed.
    if (!preset_file_read(path, f, &why) || !preset_load(run.host, f, set, &notes, &why)) {
        tool_fail(run, path, why);
        return false;
    }
    for (const std::string& note : notes) run.err << "vexiltool: " << path << ": " << visible_text(note) << '\n';
    return true;
}

namespace {

// The host replaces a file only in a folder it knows by id, under a plain name: the
// same replacement as every write of the plug-in's.
bool write_file(const std::string& pathname, const std::string& text, std::string* why) {
    short folder = 0;
    char name[max_path_chars] = "";
    if (path_frompotentialpathname(pathname.c_str(), &folder, name) != ZEV_ERR_NONE) {
        *why = "no such folder, or not a file name";
        return false;
    }
    if (short err = path_writefile(name, folder, 0, text.data(), text.size())) {
        *why = "could not write it (" + zev_file_error_text(err) + "); it is as it was";
        return false;
    }
    return true;
}

}  // namespace

bool tool_write(tool_run& run, const std::string& path, const std::string& text, std::string* why) {
    if (path != "-") return write_file(path, text, why);
    run.out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // The stream's state is sticky: this is false also when an earlier write to it had failed.
    return static_cast<bool>(run.out);
}

std::string path_text(t_symbol* path) { return visible_symbol(path); }

std::string value_text(atom_view v) {
    std::string text;
    for (long i = 0; i < v.ac; ++i) {
        if (i > 0) text += ' ';
        const t_atom* a = &v.av[i];
        // Symbols can hold any bytes and so go through the escaping form; numbers need only their
        // atom text.
        text += atom_gettype(a) == ZEV_SYM ? visible_symbol(atom_getsym(a)) : atom_to_text(a);
    }
    return text;
}

std::string slot_heading(const preset_set& set, t_zev_long slot) {
    std::string line = "slot " + std::to_string(slot);
    if (t_symbol* name = set.slot_name(slot)) line.append(" ").append(path_text(name));
    if (set.locked(slot)) line += " locked";
    return line;
}
