// The steps of the patcher walk: what a user does to a patch with a storage object in it,
// written as zev script lines.
//
// A step is a form (a line with holes, "{S} store {slot}") and one choice per hole from
// the hole's table of values (slots such as -1, 0, 1, 2^31 - 1 and NaN; client paths
// that exist, that existed and that never did; values; names; files). The fuzz input
// is read as a form index and then one index per hole, each a byte taken modulo the
// table's size, so that every input is a valid walk and a small change of the bytes is
// a small change of the walk. The same steps read back from their text form (one line
// each), which is how the seeds are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the walk does besides sending the line to the interpreter.
enum class step_kind {
    script,   // a plain script line
    fail,     // the next step runs with its nth allocation failing
    failfile, // the next step runs with its nth file operation failing
};

struct t_step {
    std::size_t form = 0;
    std::vector<std::size_t> choices;  // one per hole of the form, in order
};

// The steps encoded in bytes; at most max_steps.
std::vector<t_step> steps_decode(const std::uint8_t* data, std::size_t size, std::size_t max_steps);
// The bytes that decode to steps.
std::vector<std::uint8_t> steps_encode(const std::vector<t_step>& steps);
// The text of a step: a zev script line, or "fail N" or "failfile N" for a failure.
std::string step_text(const t_step& step);
step_kind step_kind_of(const t_step& step);
// The form's name (its first words), for the model.
std::string_view step_form(const t_step& step);
// The text of the value chosen for the hole i of a step.
std::string_view step_choice(const t_step& step, std::size_t i);
// A step read from its text; false when no form gives that text.
bool step_parse(std::string_view text, t_step* step);
