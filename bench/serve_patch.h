// The patch of the surfaces' benchmarks (bench_serve, bench_osc): one storage object
// over 10,000 vexil clients in 100 sub-patchers of 100, 1 to 4 floats each in slot 1 and
// one float in slot 2, so that a recall of the other slot changes every client.
#pragma once

#include <string>

#include "frame/vexilstorage.h"
#include "kit/kit.h"
#include "life/lifecycle.h"
#include "output.h"
#include "zev/document.h"
#include "zev/host.h"
#include "zev/patcher.h"
#include "zev/queue.h"
#include "zev/zev.h"

namespace serve_patch {

constexpr int subpatchers = 100;
constexpr int per_patcher = 100;

inline std::string document() {
    std::string text = R"({"patcher": {"boxes": [{"class": "vexilstorage", "varname": "presets",)"
                       R"( "args": ["presets", "@autorestore", 0, "@savemode", 0]})";
    for (int p = 0; p < subpatchers; ++p) {
        text += R"(, {"class": "patcher", "varname": "p)" + std::to_string(p) + R"(", "patcher": {"boxes": [)";
        for (int c = 0; c < per_patcher; ++c) {
            text += c ? ", " : "";
            text += R"({"class": "vexil", "varname": "c)" + std::to_string(c) + R"(", "value": [)";
            for (int k = 0; k <= (p * per_patcher + c) % 4; ++k) {
                if (k) text += ", ";
                text += std::to_string(k) + "." + std::to_string((c * 37 + k) % 1000);
            }
            text += "]}";
        }
        text += "]}}";
    }
    return text + "]}}";
}

// A fresh host with the patch loaded and started; none with *why when it cannot be.
inline t_object* load(std::string* why) {
    zev_reset();
    kit_register();
    vexilstorage_register();
    t_document_patcher doc;
    if (!document_parse(document(), &doc, why)) return nullptr;
    t_object* top = document_load(doc);
    zev_run_until_idle();
    return top;
}

inline t_object* storage(t_object* top) { return jbox_get_object(jpatcher_resolvebox(top, gensym("presets"), nullptr)); }

// The script that stores slot 1 as loaded, then slot 2 with every client changed, and
// recalls slot 1.
inline std::string slots_script() {
    std::string changes = "presets store 1\n";
    for (int p = 0; p < subpatchers; ++p)
        for (int c = 0; c < per_patcher; ++c)
            changes += ":set p" + std::to_string(p) + "::c" + std::to_string(c) + " " + std::to_string(c) + ".25\n";
    return changes + "presets store 2\npresets recall 1\n";
}

// The recall with the host turns that follow it: the floor of both benchmarks.
inline void recall(t_object* storage, long slot) {
    t_atom a;
    atom_setlong(&a, slot);
    typedmess(storage, gensym("recall"), 1, &a);
    zev_run_until_idle();
}

inline void close(t_object* top) {
    jpatcher_close(top);
    zev_run_until_idle();
    output_remove();
    zev_reset();
}

}  // namespace serve_patch
