// Patcher documents: the JSON text a patcher is loaded from, as a tree, and the making
// of patchers and boxes from that tree.
//
// A document is {"patcher": PATCHER}. PATCHER has "name", "title" and "boxes" (all
// optional); each box has "class" (required), "varname", "args", "value", "saved",
// "patcher" (the inner patcher of a sub-patcher box), "voices" (the voice count of
// a voice container) and "parameter" (the parameter state of an object that takes part
// in the parameter system: {"enable": 0|1, "supplied": 0|1, "initial": {...}}, each
// optional, applied with zev_parameter_set_state right after the object is made). A key that is not one of these is an error that names the key
// and where it stands. JSON integers are longs (they must fit 32 bits), numbers with a
// fraction or an exponent are floats, strings are symbols. A text nested deeper than
// 512 levels is refused.
//
// Sub-patcher boxes. A document box is made with document_newbox, which calls
// jpatcher_newbox. While the box's constructor runs, document_box_current() answers the
// document of that box; a sub-patcher class makes its inner patcher and fills it from
// the box's "patcher" entry with document_fill (a voice container fills each voice the
// same way, reading "voices" there). A box made any other way (a script's :new, a test)
// has no document: its constructor sees none and makes an empty inner patcher.
//
// Saving. What a document needs to be written back stays with the live boxes: class,
// scripting name, value (getvalueof), inner patchers (object_subpatcher) and the saved
// dictionary, which the box owns (jbox_get_saveddict) and its object may add to
// through its private "appendtodictionary": t_zev_err (T*, t_dictionary* d), nonzero
// when it could not add all it keeps there (a void method counts as success).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zev/object.h"

struct t_document_patcher;

struct t_document_box {
    t_symbol* classname = nullptr;
    t_symbol* varname = nullptr;         // the empty symbol when absent
    std::vector<t_atom> args;            // creation atoms, "@name values" form included
    bool has_value = false;
    std::vector<t_atom> value;           // applied with object_setvalueof after creation
    std::string saved;                   // the saved dictionary as JSON text; "" when absent
    long voices = 0;                     // 0 when absent
    std::shared_ptr<const t_document_patcher> patcher;  // the inner patcher, or none
    std::string parameter;               // the parameter state as JSON text; "" when absent
};

struct t_document_patcher {
    t_symbol* name = nullptr;   // the empty symbol when absent
    t_symbol* title = nullptr;  // the empty symbol when absent
    std::vector<t_document_box> boxes;
};

// Reads a document from JSON text into *doc. On error false, *doc unchanged, and *error
// (when given) says where and what: "line 3, column 7: ..." for a JSON fault,
// "patcher.boxes[1]: unknown key "colour"" for a fault of the document's form.
bool document_parse(std::string_view text, t_document_patcher* doc, std::string* error);

// Makes a top-level patcher with doc's name and title and fills it; none when the
// patcher cannot be made. A box that cannot be made is reported on the console.
t_object* document_load(const t_document_patcher& doc);
// Makes doc's boxes at the end of patcher, in order; a box that cannot be made is
// reported on the console ("error: CLASS: ...") and skipped. Answers how many failed.
long document_fill(t_object* patcher, const t_document_patcher& doc);
// Makes one box at the end of patcher: creation atoms, scripting name and saved
// dictionary, then its value. None when the class is unknown or its constructor fails,
// with *why (when given) saying which; a value the object refuses is reported on the
// console and the box stays.
t_object* document_newbox(t_object* patcher, const t_document_box& box, std::string* why);

// The document of the box whose constructor is running in document_newbox, or none when
// the box being made was not asked for by a document.
const t_document_box* document_box_current();
