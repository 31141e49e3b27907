// The message table and the attribute table of the vexilstorage class: the order in
// which their entries are registered with the host. The subsystems add the entries
// themselves (frame/setup.h); what is added but not named here is registered after
// the named ones, and what is named but never added is left out, both counted as
// faults of the build that the tests look for.
#include <string>
#include <unordered_map>

#include "frame/setup.h"

namespace {

using t_names = std::vector<std::string_view>;

const t_names messages_documented{
    "store", "storenext", "storeagain", "int", "float", "recall", "recallmulti", "fade", "grab",
    "anything", "getslotlist", "getclientlist", "getstoredvalue", "setstoredvalue", "setall", "dump",
    "slotname", "getslotname", "getslotnamelist", "locate", "purge", "getedited", "getcurrent",
    "insert", "remove", "renumber", "delete", "clear", "copy", "write", "writeagain", "writexml",
    "writejson", "read", "readagain", "interp", "priority", "active", "getinterp", "getpriority",
    "getactive", "alias", "getalias", "resolvealias", "subscribe", "unsubscribe",
    "getsubscriptionlist", "clientwindow", "storagewindow", "client_close", "storage_close",
    "clientwindow_get", "storagewindow_get", "lock", "lockall", "getlockedslots", "filechanged",
    "isgreedy", "isvexilstorage", "bubble_now", "vexil_new", "autovexil_new", "vexilstorage_new",
    "getp", "getn", "getvalueof", "setvalueof", "getvalueof_ext", "setvalueof_ext", "getitemlist",
    "usedslotlist", "isusedslot", "slotname_get", "isedited", "mix_get", "filestate_get", "appendtodictionary", "dblclick",
    "notify", "assist", "dumpout", "quickref", "freebang", "fileusage",
};

const t_names attributes_documented{
    "autorestore", "outputmode", "greedy", "flat", "autovexil_vis", "name", "savemode", "changemode",
    "notifymode", "autowatch", "backupmode", "activewritemode", "dirty", "subscribemode",
    "fileusagemode", "paraminitmode", "client_rect", "storage_rect",
};

// Entries added and not yet registered, by name, and the order they were added in.
struct t_pending {
    std::unordered_map<std::string, t_class_entry> entries;
    std::vector<std::string> added;

    void add(const char* name, t_class_entry entry) {
        if (!entries.count(name)) added.push_back(name);
        entries[name] = std::move(entry);
    }

    // Registers the documented names first, then the rest in the order added.
    long flush(t_class* c, const t_names& order, std::vector<std::string>* log) {
        long faults = 0;
        for (std::string_view name : order) faults += run(c, std::string(name), log) ? 0 : 1;
        for (const std::string& name : added)
            if (entries.count(name)) faults += run(c, name, log) ? 1 : 0;
        entries.clear();
        added.clear();
        return faults;
    }

private:
    bool run(t_class* c, const std::string& name, std::vector<std::string>* log) {
        auto it = entries.find(name);
        if (it == entries.end()) return false;
        it->second(c);
        if (log) log->push_back(name);
        entries.erase(it);
        return true;
    }
};

t_pending& pending_messages() {
    static t_pending p;
    return p;
}

t_pending& pending_attributes() {
    static t_pending p;
    return p;
}

}  // namespace

void message_entry_add(const char* name, t_class_entry add) { pending_messages().add(name, std::move(add)); }
void attribute_entry_add(const char* name, t_class_entry add) { pending_attributes().add(name, std::move(add)); }

void char_attr_add(const char* name, char t_vexilstorage::*field, const char* def,
                   attr_setter<t_vexilstorage> set, std::function<void(t_object*)> more) {
    attribute_entry_add(name, [=](t_class* c) {
        t_object* a = class_addattr(c, name, field);
        attr_setdefault(a, def);
        if (set) attr_setaccessors<t_vexilstorage>(a, nullptr, set);
        if (more) more(a);
    });
}

long class_entries_register(t_class* c, std::vector<std::string>* log) {
    long faults = pending_attributes().flush(c, attributes_documented, nullptr);
    return faults + pending_messages().flush(c, messages_documented, log);
}

const std::vector<std::string_view>& message_table_order() { return messages_documented; }
const std::vector<std::string_view>& attribute_table_order() { return attributes_documented; }
