// What a write leaves behind when it is killed, when the disk fills up, and when the
// folder holds links planted by someone else. With backupmode 2, the preset file and
// each backup name must at every instant hold a complete version written earlier (or,
// for a backup, nothing), and no file outside the written ones may change.
//
// The crash test kills a forked writer with SIGKILL at each of its file calls in turn.
// The normal run uses a small preset set; ZEV_CRASH_SLOTS=N (say 2000) makes the file
// large enough that the copies take many reads and writes, each one a kill point.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "persist_fixture.h"
#include "zev/fault.h"

namespace {

namespace fs = std::filesystem;

struct form {
    const char* verb;
    std::string ext;
};
const form forms[] = {{"writexml", "xml"}, {"writejson", "json"}};

class durability : public persist_fixture {
protected:
    using snapshot = std::map<std::string, std::string>;

    std::vector<std::string> names(const form& f) const {
        return {"out." + f.ext, "out.bak." + f.ext, "out_1.bak." + f.ext};
    }
    long slots() const {
        const char* n = std::getenv("ZEV_CRASH_SLOTS");
        return n ? std::max(1L, std::atol(n)) : 3;
    }
    // A preset set of its own for version k.
    void make_version(int k) {
        for (long n = 1; n <= slots(); ++n) {
            std::string v = std::to_string(k * 1000 + n);
            store(static_cast<int>(n), v.c_str(), ("0." + v).c_str(), ("v" + v).c_str());
        }
    }
    std::string write(const form& f, const std::string& name) {
        lines out = ask(std::string(f.verb) + " " + name);
        return out.empty() ? "" : out.back();
    }
    // Versions 1 to 3 written over each other (the file holds 3, the backups 2 and 1),
    // and the text version 4 will have.
    void prepare(const form& f) {
        versions.clear();
        before.clear();
        restore();
        ask("backupmode 2");
        for (int k = 1; k <= 3; ++k) {
            make_version(k);
            ASSERT_EQ(write(f, "out"), "write out." + f.ext + " 1");
            versions.push_back(get("out." + f.ext));
        }
        make_version(4);
        ASSERT_EQ(write(f, "ref"), "write ref." + f.ext + " 1");
        versions.push_back(get("ref." + f.ext));
        fs::remove(full("ref." + f.ext));
        for (const std::string& n : names(f)) before[n] = get(n);
        ASSERT_EQ(before["out." + f.ext], versions[2]);
        ASSERT_EQ(before["out_1.bak." + f.ext], versions[0]);
    }
    void restore() {
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        for (const auto& [n, text] : before) put(n, text);
    }
    // Each name holds a version written, or (a backup) nothing; the preset file holds
    // the old or the new one; nothing else is left but, at most, a temporary file of ours.
    void check_names(const form& f, const std::string& where) {
        std::vector<std::string> ours = names(f);
        for (const std::string& n : ours) {
            std::string text = get(n);
            if (n == ours[0]) {
                EXPECT_TRUE(text == versions[2] || text == versions[3]) << where << ": " << n;
            } else if (text != "<missing>") {
                EXPECT_NE(std::find(versions.begin(), versions.end(), text), versions.end()) << where << ": " << n;
            }
        }
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string n = e.path().filename().string();
            EXPECT_TRUE(std::find(ours.begin(), ours.end(), n) != ours.end() || n.rfind(".zev-", 0) == 0)
                << where << ": " << n;
        }
    }
    // The file points one write passes.
    long points(const form& f) {
        restore();
        fault_arm(fault_kind::file, 0);
        write(f, "out");
        long n = fault_count(fault_kind::file);
        restore();
        return n;
    }

    std::vector<std::string> versions;
    snapshot before;
};

TEST_F(durability, a_writer_killed_at_any_file_call_leaves_each_name_whole_or_absent) {
    for (const form& f : forms) {
        prepare(f);
        long count = points(f);
        ASSERT_GT(count, 5) << f.ext;
        for (long n = 1; n <= count; ++n) {
            restore();
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                fault_arm(fault_kind::file, n, false, fault_effect::kill);
                send(s, (std::string(f.verb) + " out").c_str());
                idle();
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << f.ext << " at " << n;
            check_names(f, f.ext + " killed at " + std::to_string(n));
        }
    }
}

// A full disk: from the nth file call on, every call fails, outright or after writing
// part of what it was given. The write answers 0 and says why; the files stay whole.
TEST_F(durability, a_full_disk_fails_the_write_aloud_and_loses_no_version) {
    for (const form& f : forms) {
        prepare(f);
        long count = points(f);
        for (fault_effect effect : {fault_effect::fail, fault_effect::partial}) {
            for (long n = 1; n <= count + 1; ++n) {
                restore();
                take_console();
                fault_arm(fault_kind::file, n, true, effect);
                std::string reply = write(f, "out");
                fault_disarm();
                lines console = take_console();
                std::string where = f.ext + " full at " + std::to_string(n);
                check_names(f, where);
                if (n > count) {
                    EXPECT_EQ(reply, "write out." + f.ext + " 1") << where;
                    EXPECT_EQ(get("out." + f.ext), versions[3]) << where;
                    continue;
                }
                EXPECT_EQ(reply, "write out." + f.ext + " 0") << where;
                EXPECT_EQ(get("out." + f.ext), versions[2]) << where;
                EXPECT_FALSE(console.empty()) << where;
            }
        }
    }
}

// Links planted at the preset file, at every backup name and at the names temporary
// files will take: the preset file's link stays and its file takes the new version;
// no other file outside the written ones changes.
TEST_F(durability, planted_links_lead_no_write_astray) {
    fs::create_directory(full("../" + fs::path(dir).filename().string() + "-outside"));
    std::string outside = dir + "-outside";
    for (const form& f : forms) {
        prepare(f);
        restore();
        std::vector<std::string> ours = names(f);
        std::ofstream(outside + "/shared." + f.ext, std::ios::binary) << versions[2];
        fs::remove(full(ours[0]));
        fs::create_symlink(outside + "/shared." + f.ext, full(ours[0]));
        std::vector<std::string> victims;
        auto plant = [&](const std::string& name) {
            std::string victim = outside + "/victim" + std::to_string(victims.size());
            std::ofstream(victim) << "victim";
            victims.push_back(victim);
            fs::remove(full(name));
            fs::create_symlink(victim, full(name));
        };
        plant(ours[1]);
        plant(ours[2]);
        path_temporaryseed(5);
        std::vector<std::string> temps;
        for (int i = 0; i < 12; ++i) temps.push_back(path_temporaryname());
        path_temporaryseed(5);
        for (const std::string& t : temps) plant(t);

        EXPECT_EQ(write(f, "out"), "write out." + f.ext + " 1");
        EXPECT_EQ(write(f, "out"), "write out." + f.ext + " 1");
        path_temporaryseed(0);
        for (const std::string& v : victims) {
            std::ifstream in(v);
            std::string text;
            in >> text;
            EXPECT_EQ(text, "victim") << f.ext << ": " << v;
        }
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(full(ours[0])))) << f.ext;
        EXPECT_EQ(get(ours[0]), versions[3]) << f.ext;
        EXPECT_EQ(get(ours[1]), versions[3]) << f.ext;  // the second write's backup
        EXPECT_EQ(get(ours[2]), versions[2]) << f.ext;
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(full(ours[1])))) << f.ext;
    }
    fs::remove_all(outside);
}

}  // namespace
