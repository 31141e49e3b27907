// The plug-ins zev loads: zevkit.so (the host's own classes) and then vexilstorage.so,
// each from the first folder that has it: the --plugin-path folders in their order,
// then the folder of the zev executable.
#pragma once

#include <string>
#include <vector>

// The file names of the plug-ins loaded by default, in loading order.
const std::vector<std::string>& plugins_default();
// The first folder of dirs holding name, as a path; "" when none does.
std::string plugins_find(const std::string& name, const std::vector<std::string>& dirs);
// The folder of the running executable; "" when it cannot be told.
std::string plugins_executable_folder();
// Finds and loads every default plug-in. false at the first that cannot be found or
// loaded, with *why naming it and the fault.
bool plugins_load(const std::vector<std::string>& search_first, std::string* why);
