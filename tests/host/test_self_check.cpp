// The host's self-check: quiet over a working host, and naming each kind of broken
// link that it looks for.
#include <algorithm>

#include "context.h"
#include "core_fixture.h"
#include "zev/observe.h"

namespace {

using self_check = host_core;

TEST_F(self_check, a_patch_with_observers_checks_clean) {
    t_object* a = box("a");
    t_object* b = box("b sub");
    ASSERT_EQ(object_attach_byptr_register(probe(a), probe(b), gensym("box")), ZEV_ERR_NONE);
    EXPECT_EQ(zev_check(), "");
    // The link is taken off while both ends are still alive, before the box of one is deleted.
    object_detach_byptr(probe(a), probe(b));
    jbox_delete(b);
    EXPECT_EQ(zev_check(), "");
}

TEST_F(self_check, names_an_observer_that_does_not_know_its_subject) {
    t_probe* a = loose("a");
    t_probe* b = loose("b");
    ASSERT_EQ(object_attach_byptr_register(a, b, gensym("nobox")), ZEV_ERR_NONE);
    auto& subjects = zev::host::extra_if(a)->subjects;
    // Only the observer's side of the link is removed. The registration made above still stands on
    // the subject's side, which is the mismatch the check must name.
    subjects.erase(b);
    EXPECT_NE(zev_check().find("does not know it"), std::string::npos) << zev_check();
    // Mended before the objects are freed, so that teardown meets a link both sides agree on.
    subjects.insert(b);
    EXPECT_EQ(zev_check(), "");
    object_free(b);
    object_free(a);
}

TEST_F(self_check, names_a_live_object_without_its_header) {
    t_probe* a = loose("a");
    a->o_magic = 0;
    EXPECT_NE(zev_check().find("has no header"), std::string::npos) << zev_check();
    // The mark is put back first, so that object_free gets an object it can recognise.
    a->o_magic = zev::host::live_magic;
    object_free(a);
}

}  // namespace
