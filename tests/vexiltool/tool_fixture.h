// vexiltool run in-process on files in a temporary folder of its own. Preset files are
// written for the purpose, or by the plug-in itself through a zev script (write_with_zev),
// so that the tool meets exactly what the plug-in writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

struct tool_result {
    int status = -1;
    std::string out;
    std::string err;
};

class vexiltool : public ::testing::Test, public temp_folder {
protected:
    // Runs vexiltool with args; a word "@NAME" stands for the file NAME in the folder.
    // The folder's name is taken out of what it prints. Fails the test when host objects
    // or memory blocks outlive the run.
    tool_result run(const std::vector<std::string>& args);
    // Loads the patcher document text, runs the zev script with the folder as the
    // default folder, and answers what zev printed.
    std::string write_with_zev(const std::string& document, const std::string& script);
};

// The first storage object's patcher of the tests: presets over freq, mode and the
// sub-patcher osc with gain and "a b".
extern const char* const synth_document;
// synth_document with the storage object's activewritemode set.
std::string synth_with_activewritemode(int mode);
