// libFuzzer target: the host's JSON dictionary reader and the preset dictionary applied
// over a client tree. Whatever the reader accepts, its writer must write again as text
// that reads back to the same text.
#include <cstdlib>
#include <string>
#include <string_view>

#include "harness.h"
#include "persist/dict.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    t_vexilstorage* x = fuzz_storage();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    zev::object_ptr<t_dictionary> d(dictionary_fromjson(text, nullptr));
    if (!d) return 0;
    std::string written = dictionary_tojson(d.get());
    zev::object_ptr<t_dictionary> again(dictionary_fromjson(written, nullptr));
    if (!again || dictionary_tojson(again.get()) != written) std::abort();
    if (presets_isdict(d.get())) {
        fuzz_store_empty(x);
        presets_fromdict(x, d.get());
    }
    return 0;
}
