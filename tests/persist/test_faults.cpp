// Allocation and file failures injected one by one (N = 1, 2, ... until the operation
// completes) into every write and read: each gives the operation's own message, a
// write that fails leaves the old file as it was, a read that fails leaves the slot
// store as it was, and nothing leaks.
#include <functional>

#include "persist_fixture.h"

namespace {

using lines = std::vector<std::string>;

// Searching backwards from position 0 can match only at index 0, so this compares the prefix
// without scanning the rest of the line.
bool starts(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

class faults : public persist_fixture {
protected:
    // A patch of its own, made anew for every failure: storage f with clients u and v,
    // and w in the sub-patcher p; slot 1 stored, slot 2 named and locked.
    void build() {
        // patch and fs are overwritten here without being released, so the patch of the previous
        // build must have been closed before this runs.
        patch = jpatcher_new(gensym("faulty"), nullptr, nullptr);
        fs = make("vexilstorage", "f @autorestore 0 @savemode 0 @backupmode 1 @activewritemode 1", "", patch);
        t_object* u = make("vexil", "", "u", patch);
        t_object* v = make("vexil", "", "v", patch);
        t_object* w = make("vexil", "", "w", subpatcher("p", patch));
        idle();
        set(u, "1 2.5 word");
        set(v, "\"a b\"");
        set(w, "-7");
        // The three clients now hold a whole number, a float, a word, a symbol with a space and a
        // negative number. v changes before the next store, so the two slots differ and a mix-up
        // between them would show in the text.
        ask(fs, "store 1");
        set(v, "0.3");
        ask(fs, "store 2");
        ask(fs, "slotname 2 two");
        ask(fs, "lock 2 1");
        ask(fs, "active v 0");
    }
    t_vexilstorage* y() { return static_cast<t_vexilstorage*>(jbox_get_object(fs)); }

    using check_fn = std::function<void(long n, const lines& out, const lines& console)>;

    // Runs msg with the nth fault point of kind failing, for n = 1, 2, ... until a run
    // passes all its points; prepare runs before each, unfaulted.
    void each_fault(fault_kind kind, const std::string& msg, const std::function<void()>& prepare,
                    const check_fn& check) {
        // Both counts are taken before the first build, so every later round must come back to
        // exactly these numbers once its patch is closed.
        long blocks = sysmem_liveblocks();
        long objects = zev_live_objects();
        bool completed = false;
        // The bound of 2000 ends the loop if the operation never gets past its points; completed
        // then stays false and the last line of this method reports it.
        for (long n = 1; n < 2000 && !completed; ++n) {
            build();
            prepare();
            // What build and prepare put out is dropped here, so out and console hold only the
            // answers to the faulted message.
            take_dump();
            take_console();
            // Arming comes after the build, so counting starts with the message. The idle after it
            // is inside the armed stretch too, which covers work the message puts off.
            fault_arm(kind, n);
            send(fs, msg.c_str());
            idle();
            // Zero means the nth point was never reached. An operation with 5 points fails once at
            // each of n = 1 to 5 and completes at n = 6. This must be read before the disarm.
            completed = fault_fired(kind) == 0;
            fault_disarm();
            lines out = take_dump();
            lines console = take_console();
            // The completing run is checked as well. An ASSERT inside check leaves only the
            // lambda, so the patch is still closed and counted below.
            check(n, out, console);
            jpatcher_close(patch);
            idle();
            take_dump();
            ASSERT_EQ(sysmem_liveblocks(), blocks) << msg << ", n = " << n;
            ASSERT_EQ(zev_live_objects(), objects) << msg << ", n = " << n;
            ASSERT_EQ(sysfile_open_count(), 0) << msg << ", n = " << n;
        }
        EXPECT_TRUE(completed) << msg;
    }

    // The text an unfaulted write of the patch gives.
    std::string written(const std::string& msg, const std::string& name) {
        build();
        ask(fs, msg);
        // The text is read before the patch closes, then the file is removed. The reference is
        // thus made with no old file present, and the faulted runs that replace one must still
        // give the same text.
        std::string text = get(name);
        jpatcher_close(patch);
        idle();
        std::filesystem::remove(full(name));
        take_dump();
        return text;
    }

    void writes(const char* msg, const char* name) {
        std::string whole = written(msg, name);
        for (fault_kind kind : {fault_kind::alloc, fault_kind::file}) {
            // The old file is put back for every n, since a run that succeeds has replaced it.
            // With backupmode 1 and a file in place, the write goes through the backup step too.
            each_fault(kind, msg, [&] { put(name, "old"); }, [&](long n, const lines& out, const lines& console) {
                ASSERT_EQ(out.size(), 1u) << n;
                // A fault that fired need not fail the write, so both answers are accepted. The
                // answer then decides what the file must hold: the whole new text after 1, "old"
                // after 0, and nothing in between.
                bool ok = out[0] == std::string("write ") + name + " 1";
                EXPECT_TRUE(ok || out[0] == std::string("write ") + name + " 0") << out[0];
                EXPECT_EQ(get(name), ok ? whole : "old") << msg << ", n = " << n;
                // The stores in build leave changes unsaved; only a write that answers 1 may clear
                // the flag.
                EXPECT_EQ(y()->unsaved, ok ? 0 : 1);
                for (const std::string& line : console)
                    EXPECT_TRUE(line == "error: could not allocate text buffer" ||
                                line == "error: error resizing write buffer" ||
                                line == "error: error resolving binbuf to text" ||
                                starts(line, "error: could not create file (") ||
                                starts(line, "post: error ") || starts(line, "error: could not replace file (") ||
                                starts(line, "error: could not make backup ") ||
                                line == "error: could not allocate preset dictionary")
                        << msg << ", n = " << n << ": " << line;
            });
        }
    }

    void reads(const char* writer, const char* name) {
        build();
        ask(fs, writer);
        std::string whole = store_text(y());
        jpatcher_close(patch);
        idle();
        take_dump();
        for (fault_kind kind : {fault_kind::alloc, fault_kind::file}) {
            std::string before;
            auto prepare = [&] {
                ask(fs, "lockall 0");
                ask(fs, "clear");
                ask(fs, "store 7");
                before = store_text(y());
            };
            each_fault(kind, std::string("read ") + name, prepare, [&](long n, const lines& out, const lines& console) {
                ASSERT_EQ(out.size(), 1u) << n;
                bool ok = out[0] == std::string("read ") + name + " 1";
                std::string now = store_text(y());
                if (ok) {
                    EXPECT_EQ(now, whole) << n;
                    EXPECT_EQ(console, lines{}) << n;
                } else {
                    // A read that cannot be completed gives back the set it replaced.
                    EXPECT_EQ(now, before) << n;
                }
                for (const std::string& line : console)
                    EXPECT_TRUE(line == "error: could not allocate buffer for reading file" ||
                                line == "error: could not allocate memory for parser" ||
                                line == "error: could not allocate memory for stack" ||
                                line == "error: could not allocate memory for preset value" ||
                                line == "error: could not allocate memory for reading file" ||
                                // only a file that cannot be read is taken for another kind
                                (kind == fault_kind::file && line == "error: incompatible file type") ||
                                starts(line, "error: could not read file (") ||
                                starts(line, "error: error reading file at byte offset "))
                        << name << ", n = " << n << ": " << line;
            });
        }
    }

    t_object* patch = nullptr;
    t_object* fs = nullptr;
};

TEST_F(faults, xml_write) { writes("writexml out", "out.xml"); }
TEST_F(faults, json_write) { writes("writejson out", "out.json"); }
TEST_F(faults, xml_read) { reads("writexml in", "in.xml"); }
TEST_F(faults, json_read) { reads("writejson in", "in.json"); }

TEST_F(faults, parameter_value) {
    build();
    ask(fs, "parameter_enable 1");
    bool completed = false;
    for (long n = 1; n < 200 && !completed; ++n) {
        ask(fs, "store 3");  // unsaved: the dictionary is built anew
        long ac = 0;
        t_atom* av = nullptr;
        fault_arm(fault_kind::alloc, n);
        t_zev_err err = zev_parameter_getvalue(jbox_get_object(fs), &ac, &av);
        completed = fault_fired(fault_kind::alloc) == 0;
        fault_disarm();
        if (err == ZEV_ERR_NONE) {
            ASSERT_EQ(ac, 1);
            EXPECT_TRUE(atomisdictionary(av) || atom_getsym(av) == gensym("")) << n;
        } else {
            EXPECT_EQ(err, ZEV_ERR_OUT_OF_MEM) << n;
        }
        if (av) sysmem_freeptr(av);
    }
    EXPECT_TRUE(completed);
    jpatcher_close(patch);
    idle();
}

}  // namespace
