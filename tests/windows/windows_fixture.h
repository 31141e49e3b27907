// A storage object "presets" with clients, its two windows, and their tables as a
// user would read them.
#pragma once

#include <string>
#include <vector>

#include <zev/dataview.h>

#include "support/patch_fixture.h"
#include "frame/vexilstorage.h"

class windows_fixture : public patch_fixture {
protected:
    // A storage object made from creation text, started; its box is `storage`.
    t_vexilstorage* start(const char* args = "presets");

    // The open window of a kind through the storage object's own accessors, or none.
    t_object* shell(bool storage) const;
    t_object* view(bool storage) const;
    t_object* window(bool storage) const;
    t_object* dataview(bool storage) const;

    // The window's table as drawing would ask for it.
    t_dataview_table table(bool storage) const;
    // Shown column names, and labels, in order.
    std::vector<std::string> columns(bool storage) const;
    std::vector<std::string> labels(bool storage) const;
    // The name cells of the rows, in the order shown.
    std::vector<std::string> row_names(bool storage) const;
    // One cell by row (the name cell's text) and column name; fails the test when
    // either is missing.
    t_dataview_cell cell(bool storage, const std::string& row, const std::string& column) const;
    // The row reference of the row whose name cell reads row, or none.
    t_zev_rowref row(bool storage, const std::string& row) const;
    // Edits a cell as a user would; the host's answer.
    t_zev_err edit(bool storage, const std::string& row, const std::string& column, const char* atoms);
    // The first reply of a query message sent to the storage object, as "SELECTOR ATOMS".
    std::string ask(const char* text);

    t_object* storage = nullptr;
    t_vexilstorage* x = nullptr;
};

inline constexpr bool client_window = false;
inline constexpr bool storage_window = true;
