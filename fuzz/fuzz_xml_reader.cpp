// libFuzzer target: the XML preset file reader, given any text, over a client tree.
// The first byte chooses activewritemode, so that the clientstate paths are read too;
// the text follows it.
#include <string>

#include "harness.h"
#include "persist/xml.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    t_vexilstorage* x = fuzz_storage();
    fuzz_store_empty(x);
    if (size == 0) return 0;
    x->activewritemode = static_cast<char>(data[0] % 4);
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    xml_parse(x, text.c_str(), text.size());
    return 0;
}
