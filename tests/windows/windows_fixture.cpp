/*
 * Drives a storage object and reads its windows back as plain tables. A test calls start first;
 * the lookups then go from the object to its shell, the viewer in it and the patcher around that
 * viewer, which is rendered. Nothing is cached between calls, so each read shows the window as it
 * is now, even after a close and reopen. Edits and queries let idle work run before they return.
 */
#include "windows_fixture.h"

#include <algorithm>

t_vexilstorage* windows_fixture::start(const char* args) {
    storage = make("vexilstorage", args);
    idle();
    x = static_cast<t_vexilstorage*>(jbox_get_object(storage));
    // Drops whatever was sent out during creation, so that later checks see just the replies to
    // their own messages.
    take_dump();
    return x;
}

t_object* windows_fixture::shell(bool storage_kind) const {
    // Before start there is no object to ask, and view and window pass the null on.
    if (!x) return nullptr;
    return object_method_ptr<t_object>(x, gensym(storage_kind ? "storagewindow_get" : "clientwindow_get"));
}

t_object* windows_fixture::view(bool storage_kind) const {
    t_object* viewer = nullptr;
    // The viewer comes back through the pointer argument, so it stays null when no window is open.
    if (t_object* w = shell(storage_kind)) object_method(w, gensym("getviewer"), &viewer);
    return viewer;
}

t_object* windows_fixture::window(bool storage_kind) const {
    t_object* v = view(storage_kind);
    return v ? jbox_get_patcher(object_get_box(v)) : nullptr;
}

t_object* windows_fixture::dataview(bool storage_kind) const {
    return jdataview_getforclient(view(storage_kind));
}

t_dataview_table windows_fixture::table(bool storage_kind) const {
    t_dataview_table t;
    // A failed render is reported without stopping the test, and the table is returned as it
    // stands.
    EXPECT_EQ(window_render(window(storage_kind), &t), ZEV_ERR_NONE);
    return t;
}

std::vector<std::string> windows_fixture::columns(bool storage_kind) const {
    std::vector<std::string> names;
    for (const t_dataview_column& c : table(storage_kind).columns) names.push_back(c.name->s_name);
    return names;
}

std::vector<std::string> windows_fixture::labels(bool storage_kind) const {
    std::vector<std::string> names;
    for (const t_dataview_column& c : table(storage_kind).columns) names.push_back(c.label->s_name);
    return names;
}

namespace {

long column_index(const t_dataview_table& t, const std::string& name) {
    for (std::size_t i = 0; i < t.columns.size(); ++i)
        if (name == t.columns[i].name->s_name) return static_cast<long>(i);
    return -1;
}

// Finds a row by the text in its name column, not by its full path, so of two rows with the same
// name the first shown wins.
long row_index(const t_dataview_table& t, const std::string& name) {
    long col = column_index(t, "name");
    if (col < 0) return -1;
    for (std::size_t i = 0; i < t.rows.size(); ++i)
        if (t.rows[i].cells[static_cast<std::size_t>(col)].text == name) return static_cast<long>(i);
    return -1;
}

}  // namespace

std::vector<std::string> windows_fixture::row_names(bool storage_kind) const {
    t_dataview_table t = table(storage_kind);
    long col = column_index(t, "name");
    std::vector<std::string> names;
    for (const t_dataview_row& r : t.rows) names.push_back(r.cells[static_cast<std::size_t>(col)].text);
    return names;
}

t_dataview_cell windows_fixture::cell(bool storage_kind, const std::string& row_name, const std::string& column) const {
    // Both indices come from this one rendering, so they fit the table they are used on.
    t_dataview_table t = table(storage_kind);
    long r = row_index(t, row_name), c = column_index(t, column);
    EXPECT_GE(r, 0) << "no row " << row_name;
    EXPECT_GE(c, 0) << "no column " << column;
    // The checks above do not end the function, so this keeps a -1 from being used as an index.
    if (r < 0 || c < 0) return {};
    return t.rows[static_cast<std::size_t>(r)].cells[static_cast<std::size_t>(c)];
}

t_zev_rowref windows_fixture::row(bool storage_kind, const std::string& row_name) const {
    t_dataview_table t = table(storage_kind);
    long r = row_index(t, row_name);
    return r < 0 ? nullptr : t.rows[static_cast<std::size_t>(r)].row;
}

t_zev_err windows_fixture::edit(bool storage_kind, const std::string& row_name, const std::string& column,
                                const char* atoms) {
    std::vector<t_atom> av;
    // The text is split into atoms as in a message: "880 hz" gives two, 880 and hz.
    text_to_atoms(atoms, av);
    t_zev_err err = jdataview_edit_cell(dataview(storage_kind), gensym(column), row(storage_kind, row_name),
                                        static_cast<long>(av.size()), av.data());
    // Lets queued redraws run, so that a cell read next shows the edit.
    idle();
    return err;
}

std::string windows_fixture::ask(const char* text) {
    // Empties the record of earlier replies; otherwise the first one returned could belong to an
    // older message.
    take_dump();
    send(storage, text);
    idle();
    std::vector<std::string> replies = take_dump();
    return replies.empty() ? "" : replies.front();
}
