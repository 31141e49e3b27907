// The patch of the surfaces' benchmarks (bench_serve, bench_osc): one storage object over
// N vexil clients in sub-patchers of 100, 1 to 4 floats each in slot 1 and one float in
// slot 2 (two_slots), so that a recall of the other slot changes every client.
#pragma once

#include <sstream>
#include <string>

#include "frame/vexilstorage.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "life/lifecycle.h"
#include "output.h"
#include "serve/host_side.h"
#include "zev/document.h"
#include "zev/host.h"
#include "zev/patcher.h"
#include "zev/queue.h"
#include "zev/zev.h"

namespace serve_patch {

constexpr int per_patcher = 100;

inline std::string patch_document(int subpatchers, const std::string& storage) {
    std::string text = R"({"patcher": {"boxes": [{"class": "vexilstorage", "varname": ")" + storage + R"(",)" +
                       R"( "args": [")" + storage + R"(", "@autorestore", 0, "@savemode", 0]})";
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

// The recall with the host turns that follow it: the floor of both benchmarks.
inline void recall(t_object* storage, long slot) {
    t_atom a;
    atom_setlong(&a, slot);
    typedmess(storage, gensym("recall"), 1, &a);
    zev_run_until_idle();
}

// A loaded patch of clients in sub-patchers of per_patcher clients, closed at the end;
// with a twin, the same patch again beside it under a storage object named "floor",
// which no web view watches.
class bench_patch {
public:
    bench_patch(int clients, bool twin) : subpatchers(clients / per_patcher) {
        zev_reset();
        kit_register();
        vexilstorage_register();
        top = load("presets", &storage);
        if (twin) floor_top = load("floor", &floor_storage);
    }
    ~bench_patch() {
        for (t_object* p : {top, floor_top})
            if (p) jpatcher_close(p);
        zev_run_until_idle();
        output_remove();
        zev_reset();
    }
    // Slot 2 differs from slot 1 in every client, so each recall changes them all.
    std::string two_slots(const std::string& storage_name) const {
        std::string changes = storage_name + " store 1\n";
        for (int p = 0; p < subpatchers; ++p)
            for (int c = 0; c < per_patcher; ++c)
                changes += ":set p" + std::to_string(p) + "::c" + std::to_string(c) + " " + std::to_string(c) + ".25\n";
        return changes + storage_name + " store 2\n" + storage_name + " recall 1\n";
    }
    void two_slots(serve_host& host) {
        host.run_script(two_slots("presets"));
        host.publish();
        if (!floor_top) return;
        std::ostringstream quiet;
        zev_interpreter z(floor_top, quiet, quiet);
        std::istringstream lines(two_slots("floor"));
        z.run(lines, false);
        zev_run_until_idle();
    }

    int subpatchers;
    std::string why = "the patch did not load";
    t_object* top = nullptr;
    t_object* storage = nullptr;
    t_object* floor_top = nullptr;
    t_object* floor_storage = nullptr;

private:
    t_object* load(const std::string& name, t_object** storage_object) {
        t_document_patcher doc;
        if (!document_parse(patch_document(subpatchers, name), &doc, &why)) return nullptr;
        t_object* p = document_load(doc);
        zev_run_until_idle();
        *storage_object = jbox_get_object(jpatcher_resolvebox(p, gensym(name.c_str()), nullptr));
        return p;
    }
};

}  // namespace serve_patch
