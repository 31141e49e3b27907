// A patcher to test in: a fresh host with the kit and the plug-in registered, a
// top-level patcher, an empty default folder of its own (so no preset file from
// elsewhere is read at start-up), and the console and outlet messages collected as text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zev/host.h>
#include <zev/text.h>
#include <zev/zev.h>

#include "support/temp_folder.h"

class patch_fixture : public ::testing::Test, public temp_folder {
protected:
    void SetUp() override;
    void TearDown() override;

    // A box of cls made from creation text ("presets @greedy 1") in p (default: top).
    t_object* make(const char* cls, const char* args = "", const char* varname = "",
                   t_object* p = nullptr);
    // A sub-patcher box of class "patcher" named varname, answering its inner patcher.
    t_object* subpatcher(const char* varname, t_object* p = nullptr);
    // Sends a message parsed from text ("store 3") to the object in a box or an object.
    void send(t_object* o, const char* text);
    // Runs the host until nothing is queued, then runs the host's and every storage
    // object's self-checks.
    void idle();

    // The client path names a storage object reports (getclientlist), in its order.
    std::vector<std::string> clients(t_object* storage);
    // The value of the object in a box (getvalueof), as atom text.
    std::string value(t_object* box);
    // Sets the value of the object in a box as a user would.
    void set(t_object* box, const char* atoms);

    // Messages out of dump outlets since the last take, as "SELECTOR ATOMS".
    std::vector<std::string> take_dump();
    // Sends a message to the object in a box, runs the host and answers what came out
    // of the dump outlets meanwhile.
    std::vector<std::string> ask(t_object* box, const std::string& msg) {
        take_dump();
        send(box, msg.c_str());
        idle();
        return take_dump();
    }
    // Console lines since the last take, as "error: TEXT" or "post: TEXT".
    std::vector<std::string> take_console();

    t_object* top = nullptr;
    std::vector<std::string> dump;
    std::vector<std::string> console;
    long live_blocks_at_start = 0;
};
