// A fresh host with the kit registered, a loaded patcher document, and the console
// collected as zev prints it. Tear-down closes the patcher and checks for leaks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zev/document.h>
#include <zev/host.h>
#include <zev/zev.h>

#include "kit/kit.h"
#include "output.h"

class app_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        zev_reset();
        kit_register();
        blocks_at_start = sysmem_liveblocks();
        zev_set_console_sink([this](const t_console_line& l) { console.push_back(output_console_line(l)); });
    }
    void TearDown() override {
        if (top) jpatcher_close(top);
        zev_run_until_idle();
        EXPECT_EQ(zev_live_objects(), 0);
        EXPECT_EQ(sysmem_liveblocks(), blocks_at_start);
        zev_reset();
    }
    // Loads a document as the top patcher; fails the test when it does not parse.
    void load(const char* json) {
        t_document_patcher doc;
        std::string error;
        ASSERT_TRUE(document_parse(json, &doc, &error)) << error;
        top = document_load(doc);
        ASSERT_NE(top, nullptr);
    }
    t_object* box(const char* path) { return jpatcher_resolvebox(top, gensym(path), nullptr); }
    t_object* object(const char* path) { return jbox_get_object(box(path)); }

    t_object* top = nullptr;
    std::vector<std::string> console;
    long blocks_at_start = 0;
};
