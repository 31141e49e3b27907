// A real full disk: where the tests run as root, a small tmpfs is mounted and filled so
// that a write with backupmode 2 runs out of room at each stage in turn (the backup
// copy, the new text). The write answers 0 and says why; every name holds a whole
// version or nothing. Elsewhere the fault points stand in for it (test_durability.cpp).
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

#include "persist_fixture.h"

namespace {

namespace fs = std::filesystem;

// The small file system is mounted over a folder inside the fixture's own, so names without a
// folder still go to the roomy place and only paths through disk can run out of room.
class full_disk : public persist_fixture {
protected:
    void SetUp() override {
        persist_fixture::SetUp();
        disk = full("disk");
        fs::create_directory(disk);
        // Without root, or if the mount is refused, mounted stays false: the test is skipped and
        // TearDown leaves the folder alone.
        if (::geteuid() == 0) mounted = ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    void TearDown() override {
        // The unmount comes before the base TearDown, because a folder cannot be removed while
        // something is mounted on it.
        if (mounted) ::umount(disk.c_str());
        persist_fixture::TearDown();
    }
    void make_version(int k, long slots) {
        for (long n = 1; n <= slots; ++n) {
            // Values do not repeat between versions: version 2, slot 3 gives 200003, 0.200003 and
            // v200003. This holds while a version has fewer than 100000 slots.
            std::string v = std::to_string(k * 100000 + n);
            store(static_cast<int>(n), v.c_str(), ("0." + v).c_str(), ("v" + v).c_str());
        }
    }
    std::string on_disk(const std::string& name) const {
        std::ifstream in(disk + "/" + name, std::ios::binary);
        if (!in) return "<missing>";
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    long free_bytes() const {
        struct statvfs st;
        // f_bavail counts blocks in units of f_frsize. If the call fails, 0 is returned and the
        // filler below comes out empty.
        return ::statvfs(disk.c_str(), &st) == 0 ? static_cast<long>(st.f_bavail * st.f_frsize) : 0;
    }

    std::string disk;
    bool mounted = false;
};

TEST_F(full_disk, a_write_that_runs_out_of_room_says_so_and_loses_no_version) {
    if (!mounted) GTEST_SKIP() << "mounting a small tmpfs needs root";
    for (const char* ext : {"xml", "json"}) {
        std::string verb = std::string("write") + ext;
        std::vector<std::string> names = {std::string("out.") + ext, std::string("out.bak.") + ext,
                                          std::string("out_1.bak.") + ext};
        ask("backupmode 2");
        std::vector<std::string> versions;
        // Three writes with backupmode 2 fill all three names, and the text of each version is
        // kept for comparison.
        for (int k = 1; k <= 3; ++k) {
            make_version(k, 3);
            ASSERT_EQ(ask(verb + " " + disk + "/out").back(), "write " + names[0] + " 1");
            versions.push_back(on_disk(names[0]));
        }
        // With 400 slots the new text is far larger than the old ones. It is first written to the
        // ordinary folder, so the expected text does not depend on the small disk.
        make_version(4, 400);
        ASSERT_EQ(ask(verb + " ref").back(), std::string("write ref.") + ext + " 1");
        versions.push_back(get(std::string("ref.") + ext));
        // The order matches names: out holds version 3, its newest backup version 2 and the older
        // one version 1.
        std::vector<std::string> kept = {versions[2], versions[1], versions[0]};
        // The division drops a part page, and the 4 makes up for that and leaves some slack: 50000
        // bytes give 12 + 4 = 16.
        long pages = static_cast<long>(versions[3].size() / 4096) + 4;
        for (long room = 0; room <= pages; ++room) {
            for (const auto& e : fs::directory_iterator(disk)) fs::remove(e.path());
            for (std::size_t i = 0; i < names.size(); ++i)
                std::ofstream(disk + "/" + names[i], std::ios::binary) << kept[i];
            // Free space is measured after the three old files are back, so room counts the pages
            // left for the write alone. The filler cannot go below zero.
            long filler = std::max(0L, free_bytes() - room * 4096);
            std::ofstream(disk + "/filler", std::ios::binary) << std::string(static_cast<std::size_t>(filler), 'f');
            take_console();
            std::string reply = ask(verb + " " + disk + "/out").back();
            lines console = take_console();
            std::string where = std::string(ext) + " with " + std::to_string(room) + " pages free";
            for (const std::string& n : names) {
                std::string text = on_disk(n);
                // A backup name may be empty after a failure, but out itself must be there,
                // holding one of the four versions complete.
                if (n != names[0] && text == "<missing>") continue;
                EXPECT_NE(std::find(versions.begin(), versions.end(), text), versions.end()) << where << ": " << n;
            }
            if (reply == "write " + names[0] + " 1") {
                EXPECT_EQ(on_disk(names[0]), versions[3]) << where;
            } else {
                EXPECT_EQ(reply, "write " + names[0] + " 0") << where;
                EXPECT_EQ(on_disk(names[0]), versions[2]) << where;
                EXPECT_FALSE(console.empty()) << where;
            }
            // The two ends are fixed: with no free page the write must fail, and with the most
            // room it must succeed, so the loop is sure to see both outcomes.
            if (room == 0) {
                EXPECT_EQ(reply, "write " + names[0] + " 0") << where;
            }
            if (room == pages) {
                EXPECT_EQ(reply, "write " + names[0] + " 1") << where;
            }
        }
        // The filler goes too, so the next format starts with the whole disk free.
        for (const auto& e : fs::directory_iterator(disk)) fs::remove(e.path());
    }
}

}  // namespace
