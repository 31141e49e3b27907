#include "frame/check.h"

std::string vexilstorage_check(const t_vexilstorage* x) {
    t_itemset items;
    std::string fault = registry_check(x, items);
    if (fault.empty()) fault = presets_check(x, items);
    if (fault.empty()) fault = windows_check(x, items);
    return fault;
}
