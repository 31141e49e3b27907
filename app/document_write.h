// The text of a patcher document, as :save writes it.
#pragma once

#include <string>

#include <zev/object.h>

// The patcher as a patcher document's text: what the live boxes keep (class, scripting
// name, creation atoms, value, saved dictionary with what each object adds through
// "appendtodictionary", parameter state, inner patchers). False when any part could
// not be had (memory ran out, an object could not add its entries): a document that
// would lose something is not one to write.
bool document_write(t_object* patcher, std::string* text);
