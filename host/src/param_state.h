// The parameter system's record of each object that takes part.
//
// One record per object, from object_parameter_init to object_parameter_free (or
// zev_reset, which drops records that were never freed). Item 12 is always present, one
// long; the initial value is a dictionary the record owns.
#pragma once

#include <map>
#include <vector>

#include "zev/dict.h"
#include "zev/param.h"
#include "zev/raii.h"

namespace zev::param_detail {

inline constexpr long item_initial_supplied = 12;

struct param_record {
    long type = 0;
    bool enabled = false;
    std::map<long, std::vector<t_atom>> items;
    zev::object_ptr<t_dictionary> initial;
    t_parameter_calls calls;
};

// The record of o, or none when o is not a parameter.
param_record* param_find(const t_object* o);
// Counts a call for o's record (when it has one) and for the totals.
void param_count(param_record* r, long t_parameter_calls::*which);
// Whether item 12 says that the initial value is supplied.
bool param_supplied(const param_record& r);
void param_set_supplied(param_record& r, bool supplied);

}  // namespace zev::param_detail
