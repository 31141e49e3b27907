// The class's messages and attributes, each added by its own subsystem, reach the host
// in the documented order of the message table and the attribute table.
#include "support/patch_fixture.h"

#include "frame/setup.h"
#include "life/lifecycle.h"

namespace {

// Written out here and not taken from message_table_order, so that a change to the order in the
// code shows up as a failure. A new message has to be entered in both places.
const std::vector<std::string> documented_messages{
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

// These have to come first in the class; the attributes that the parameter system adds follow
// them.
const std::vector<std::string> documented_attributes{
    "autorestore", "outputmode", "greedy", "flat", "autovexil_vis", "name", "savemode", "changemode",
    "notifymode", "autowatch", "backupmode", "activewritemode", "dirty", "subscribemode",
    "fileusagemode", "paraminitmode", "client_rect", "storage_rect",
};

using message_table = patch_fixture;

TEST_F(message_table, every_message_registered_once_in_the_documented_order) {
    // This is the list of what was really registered, so a message that is missing, doubled or out
    // of place fails here. The check after it compares the order the code declares.
    EXPECT_EQ(messages_registered(), documented_messages);
    std::vector<std::string> order(message_table_order().begin(), message_table_order().end());
    EXPECT_EQ(order, documented_messages);
    // An object is needed to look up each method as a sender would; a name that was registered
    // without a function would give null.
    t_object* x = jbox_get_object(make("vexilstorage", "presets"));
    for (const std::string& name : documented_messages)
        EXPECT_NE(zgetfn(x, gensym(name.c_str())), nullptr) << name;
}

TEST_F(message_table, attributes_in_the_documented_order_before_the_parameter_systems) {
    t_class* c = vexilstorage_class();
    // The count must be greater, not equal, because the parameter system's attributes come after
    // the documented ones. It also keeps the index in the loop below within the class.
    ASSERT_GT(class_attr_count(c), static_cast<long>(documented_attributes.size()));
    std::vector<std::string> declared;
    for (long i = 0, n = static_cast<long>(documented_attributes.size()); i < n; ++i)
        declared.push_back(attr_getname(class_attr_nth(c, i))->s_name);
    EXPECT_EQ(declared, documented_attributes);
}

// An entry that the documented order does not name still reaches the class, last, and
// counts as a fault; one that is named but never added counts too.
TEST(class_entries, undocumented_and_missing_entries_are_counted) {
    // A class of its own keeps the two entries out of the vexilstorage class. The plus sign turns
    // each lambda into a plain function pointer, and no object of this class is made.
    t_class* c = class_new("entries_probe", +[](t_symbol*, long, t_atom*) -> t_object* { return nullptr; },
                           +[](t_object*) {});
    std::vector<std::string> ran;
    // The entries are added in the reverse of the expected order, so the result shows the sorting.
    // They hold ran by reference and so must run before the test returns.
    message_entry_add("notdocumented", [&](t_class*) { ran.push_back("notdocumented"); });
    message_entry_add("store", [&](t_class*) { ran.push_back("store"); });
    long faults = class_entries_register(c);
    EXPECT_EQ(ran, (std::vector<std::string>{"store", "notdocumented"}));
    // Of the 84 messages listed above only store was added, which leaves 83 missing; the 18
    // attributes are missing too, and the undocumented entry adds one: 83 + 18 + 1 = 102. This
    // holds only if no other entries are waiting when the test starts.
    EXPECT_EQ(faults, static_cast<long>(message_table_order().size() - 1 + attribute_table_order().size() + 1));
}

}  // namespace
