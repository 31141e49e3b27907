// Writes the fuzz targets' seeds into the folders given: preset files as the XML and
// JSON writers make them, of several random preset sets, and their values as atom text.
//   fuzz_seeds XMLDIR JSONDIR TEXTDIR
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <zev/file.h>

#include "harness.h"
#include "persist/dict.h"
#include "persist/xml.h"
#include "presets/presets.h"
#include "registry/tree.h"

namespace {

void put(const std::string& path, const std::string& text) {
    if (short err = zev_writefile(path.c_str(), text.data(), text.size()))
        std::fprintf(stderr, "fuzz_seeds: could not write %s (%s)\n", path.c_str(), std::strerror(err));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: fuzz_seeds XMLDIR JSONDIR TEXTDIR\n";
        return 2;
    }
    t_vexilstorage* x = fuzz_storage();
    for (unsigned seed = 1; seed <= 8; ++seed) {
        fuzz_store_random(x, seed);
        std::string n = std::to_string(seed);
        if (xml_write(x) == 0 && x->textbuf) put(std::string(argv[1]) + "/seed" + n + ".xml", std::string(1, '\1') + x->textbuf.get());
        x->textbuf.reset();
        if (zev::object_ptr<t_dictionary> d{presets_todict(x)}) put(std::string(argv[2]) + "/seed" + n + ".json", dictionary_tojson(d.get()));
        std::string values;
        items_walk(x->clienttree.get(), [&](t_vexilitem* item) {
            if (item->slotrecords)
                for (const t_vexilslot* r : *item->slotrecords) values += atoms_to_text(r->atoms.size(), r->atoms.data()) + "\n";
        });
        put(std::string(argv[3]) + "/seed" + n + ".txt", values);
    }
    return 0;
}
