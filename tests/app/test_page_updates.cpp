// The page's updates are exact: after random steps (values set, stores, recalls plain,
// interpolated and mixed, slot edits, boxes made, deleted and renamed, windows opened),
// what a page builds from the state and the updates it read equals a state fetched
// fresh. Pages read at random moments, so some get updates merged while they wait.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <map>
#include <set>
#include <random>
#include <sstream>

#include <zev/file.h>

#include "app_fixture.h"
#include "life/lifecycle.h"
#include "serve/events.h"
#include "serve/host_side.h"
#include "support/temp_folder.h"

namespace {

// Plays random script lines against a served document while a model of a page follows along from
// the messages it reads. The model feeds back into the play, since random_step picks its boxes
// from the model's tree. After each round the model has to equal one built from a fresh state.
// Nodes, values and storage fields are kept as JSON text, so a difference in any of their parts
// counts. The seeds are fixed, and a failure prints the steps that led to it.
std::string text_of(const rapidjson::Value& v) {
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    v.Accept(w);
    return b.GetString();
}

// What a page holds, built as docs/webview-protocol.md says.
struct page_model {
    // A list and not a map, because the order of the nodes is part of what has to match.
    std::vector<std::pair<std::string, std::string>> tree;  // path, node
    std::map<std::string, std::string> values;
    std::map<std::string, std::map<std::string, std::string>> storages;

    bool operator==(const page_model&) const = default;

    // A state replaces everything the page held, while an update is laid over it. The asserts
    // leave only this function, so after a failure the model stays as it was at that point.
    void apply(const std::string& message) {
        rapidjson::Document m;
        m.Parse(message.c_str());
        ASSERT_FALSE(m.HasParseError()) << message;
        if (std::string(m["type"].GetString()) == "state") {
            *this = {};
            for (const auto& n : m["tree"].GetArray()) tree.emplace_back(n["path"].GetString(), text_of(n));
        } else {
            // Tree changes go before values and storages. A box removed and made again at the same
            // path loses its old value here and gets the new one from the same message; the other
            // way round the new value would be erased.
            for (const auto& c : m["tree"].GetArray()) apply_tree(c);
        }
        for (const auto& v : m["values"].GetObject()) values[v.name.GetString()] = text_of(v.value);
        // Storage fields are set one by one, so a field the message does not mention keeps what it
        // last held.
        for (const auto& s : m["storages"].GetObject())
            for (const auto& f : s.value.GetObject()) storages[s.name.GetString()][f.name.GetString()] = text_of(f.value);
    }

    void apply_tree(const rapidjson::Value& c) {
        std::set<std::string> gone;
        for (const auto& p : c["removed"].GetArray()) {
            gone.insert(p.GetString());
            values.erase(p.GetString());
            storages.erase(p.GetString());
        }
        // A path that is added while still in the tree is taken out first, so it moves or is
        // replaced and does not stand there twice. Its value stays, since only removed paths lose
        // theirs.
        for (const auto& n : c["added"].GetArray()) gone.insert(n["path"].GetString());
        std::erase_if(tree, [&](const auto& n) { return gone.contains(n.first); });
        std::string after = c["after"].GetString();
        // An empty after means the front of the tree.
        auto at = tree.begin();
        if (!after.empty()) {
            // Looked up only once the old nodes are gone: erasing would make the iterator invalid,
            // and the node to go after must be one that stays.
            at = std::find_if(tree.begin(), tree.end(), [&](const auto& n) { return n.first == after; });
            ASSERT_NE(at, tree.end()) << "no node " << after << " to go after";
            ++at;
        }
        // Steps past each inserted node so that the next lands behind it: A and B added after X
        // give X, A, B.
        for (const auto& n : c["added"].GetArray()) at = std::next(tree.insert(at, {n["path"].GetString(), text_of(n)}));
    }
};

std::vector<std::string> lines_of(const page_model& m) {
    std::vector<std::string> lines;
    for (const auto& [path, node] : m.tree) lines.push_back(node);
    for (const auto& [path, v] : m.values) lines.push_back(path + " = " + v);
    for (const auto& [path, fields] : m.storages)
        for (const auto& [name, v] : fields) lines.push_back(path + "." + name + " = " + v);
    return lines;
}

// The lines of the page's model that the fresh one lacks (-) and has instead (+).
std::string difference(const page_model& page, const page_model& fresh) {
    // Lines are looked up without regard to their place, so two models that differ only in order
    // yield no line at all; the text at the end covers that case.
    std::vector<std::string> a = lines_of(page), b = lines_of(fresh), out;
    std::string text;
    for (const std::string& l : a)
        if (std::find(b.begin(), b.end(), l) == b.end()) text += "- " + l + "\n";
    for (const std::string& l : b)
        if (std::find(a.begin(), a.end(), l) == a.end()) text += "+ " + l + "\n";
    return text.empty() ? "the same lines in another order\n" : text;
}

class page_updates_test : public app_fixture, public temp_folder {
protected:
    void SetUp() override {
        app_fixture::SetUp();
        vexilstorage_register();
        // Points the default folder at the test's own temporary one, for the steps that write
        // preset files.
        path_setdefault(zev_folder_path(dir.c_str()));
        load(R"({"patcher": {"boxes": [
            {"class": "vexilstorage", "varname": "presets", "args": ["presets", "@autorestore", 0, "@savemode", 0]},
            {"class": "vexil", "varname": "freq", "value": [440.0]},
            {"class": "numbox", "varname": "loose", "value": [3], "args": ["@minimum", 0, "@maximum", 100]},
            {"class": "patcher", "varname": "osc", "patcher": {"boxes": [
                {"class": "vexil", "varname": "gain", "value": [1, 2.5]},
                {"class": "patcher", "varname": "deep", "patcher": {"boxes": [
                    {"class": "vexil", "varname": "x", "value": [0.25]}]}}]}},
            {"class": "swarm~", "varname": "synth", "voices": 2, "patcher": {"boxes": [
                {"class": "vexil", "varname": "cutoff", "value": [1000]}]}},
            {"class": "patcher", "varname": "panel", "patcher": {"boxes": [
                {"class": "autovexil", "varname": "auto"},
                {"class": "numbox", "varname": "drive", "value": [3]}]}}]}})");
        zev_run_until_idle();
    }
};

// A random step as a script line, naming boxes that the page knows of.
std::string random_step(std::mt19937& rng, const page_model& page, int& made) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<std::string> clients, boxes;
    for (const auto& [path, node] : page.tree) {
        if (node.find("\"kind\":\"client\"") != std::string::npos) clients.push_back(path);
        // Storage objects are left out, so presets is never deleted or renamed and the steps that
        // name it keep working.
        if (node.find("\"kind\":\"storage\"") == std::string::npos) boxes.push_back(path);
    }
    // Only slots 1 to 4 are used, so that stores, recalls, locks and deletes often meet in the
    // same slot.
    auto slot = [&] { return std::to_string(1 + pick(4)); };
    switch (pick(16)) {
    case 0:
    case 1:
    case 2:
        // With nothing to pick from, the step falls through to the getcurrent at the end; pick(0)
        // would divide by zero.
        if (clients.empty()) break;
        return ":set " + clients[pick(static_cast<int>(clients.size()))] + " " + std::to_string(pick(100)) + "." +
               std::to_string(pick(10));
    case 3: return "presets store " + slot();
    case 4: return "presets recall " + slot();
    case 5: return "presets recall " + slot() + " " + slot() + " 0." + std::to_string(1 + pick(9));
    case 6: return "presets recallmulti " + slot() + " " + slot() + ".5";
    case 7: return "presets slotname " + slot() + " name" + std::to_string(pick(5));
    case 8: return "presets lock " + slot() + " " + std::to_string(pick(2));
    case 9: return "presets delete " + slot();
    case 10: return "presets insert " + slot();
    case 11: {
        std::string where = pick(2) ? "osc::" : "";
        // The counter is shared with the renames and only goes up, so a round does not use the
        // same number for two names. Two out of three new boxes are vexils.
        return ":new " + where + "made" + std::to_string(++made) + (pick(3) ? " vexil" : " numbox");
    }
    case 12:
        if (boxes.empty()) break;
        return ":delete " + boxes[pick(static_cast<int>(boxes.size()))];
    case 13:
        if (boxes.empty()) break;
        return ":rename " + boxes[pick(static_cast<int>(boxes.size()))] + " renamed" + std::to_string(++made);
    case 14: return pick(2) ? "presets clientwindow" : "presets storagewindow";
    case 15: return pick(2) ? "presets writexml p.xml" : "presets writejson p.json";
    }
    return "presets getcurrent";
}

TEST_F(page_updates_test, a_page_built_from_the_updates_equals_a_fresh_state) {
    serve_events events;
    std::ostringstream out, err;
    // One host serves all the rounds, so each seed starts from the document the one before it left
    // behind.
    serve_host host(top, events, out, err);
    {
        page_model first;
        first.apply(host.state().body);
        // The range comes from the @minimum and @maximum arguments of the numbox.
        EXPECT_EQ(first.values["loose"], R"({"atoms":[3],"types":"l","text":"3","range":[0.0,100.0]})");
        EXPECT_EQ(first.storages["presets"]["held"], R"(["freq","osc::gain","osc::deep::x","synth.1::cutoff","synth.2::cutoff","panel::drive"])") << "not the numbox";
    }
    for (unsigned seed = 1; seed <= 16; ++seed) {
        std::mt19937 rng(seed);
        // The subscription starts with a full state, and the updates published from then on build
        // on it.
        auto sub = events.subscribe(host.state_message());
        ASSERT_TRUE(sub);
        page_model page;
        auto read = [&] {
            while (auto m = sub->take()) page.apply(*m);
        };
        // Read at once, so that the first random step has a tree to pick from.
        read();
        int made = 0;
        std::string steps;
        for (int i = 0; i < 60; ++i) {
            std::string line = random_step(rng, page, made);
            steps += line + "\n";
            host.run_script(line);
            // Work the line put off has to finish before publishing, or its changes would be
            // missing from this update.
            host.idle();
            host.publish();
            // About one time in three the page reads; otherwise updates wait and pile up. The draw
            // comes from the same generator as the steps, so the seed fixes the moments of reading
            // too.
            if (rng() % 3 == 0) read();
        }
        // Takes what is still waiting, as the fresh state below already contains it.
        read();
        page_model fresh;
        fresh.apply(host.state().body);
        // Ends the whole test at the first bad seed.
        ASSERT_TRUE(page == fresh) << "seed " << seed << ":\n" << difference(page, fresh) << "after:\n" << steps;
        sub->close();
    }
}

}  // namespace
