// convert: a preset file in the other form, written by the plug-in's writer for that
// form from what its reader took. The form written is --to's, else OUT's extension's;
// OUT "-" is standard output (then --to is needed).
#include "tool.h"

int tool_convert(tool_run& run) {
    const tool_options& o = run.options;
    const std::string& in = o.operands[0];
    const std::string& out = o.operands[1];
    preset_form form = preset_form::xml;
    if (!o.to.empty()) form = o.to == "xml" ? preset_form::xml : preset_form::json;
    else if (!preset_form_of_name(out, &form))
        return tool_fail(run, out, "no form to write: name it .xml or .json, or give --to xml|json");
    preset_file f;
    preset_set set;
    if (!tool_load(run, in, &f, &set)) return exit_error;
    std::string text, why;
    if (!set.text(form, f.clientstate, &text, &why)) return tool_fail(run, in, why);
    if (!tool_write(run, out, text, &why)) return tool_fail(run, out, why);
    return 0;
}
