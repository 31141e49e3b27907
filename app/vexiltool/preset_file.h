// A preset file as vexiltool first meets it: its form, the storage name it gives and
// the outline of the clients it names, from which the tool makes a patcher whose
// storage object the plug-in then reads the file into.
//
// The form is told as the plug-in tells it: a JSON text holding "vexilstorage" as a
// dictionary is a JSON preset file; otherwise a text whose first 127 bytes hold
// "<?xml" and "<vexilstorage" is an XML preset file. The outline follows what the
// plug-in's readers take: the XML elements they understand, nested as they nest them
// (slot elements with a refused number contribute nothing), and the path names of the
// JSON form split at "::". A fault of the text is an error that names where it stands.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class preset_form { xml, json };

// Client names as a tree: a node with children becomes a sub-patcher, one without a
// client. Children keep the order in which the file first names them.
class file_outline {
public:
    struct node {
        std::string name;
        std::size_t place = 0;  // among its parent's children
        std::size_t depth = 0;  // the root's children are at depth 1
        std::vector<int> children;
        std::unordered_map<std::string, int> byname;
    };

    file_outline() : nodes_(1) {}
    static constexpr int root = 0;
    // The patcher made of an outline nests at most this many sub-patchers; the host
    // makes them recursively, and no patch a person builds comes near it.
    static constexpr std::size_t max_depth = 100;
    // The child of parent named name, made when missing. hint is the place among the
    // parent's children where the name is likely to stand (the place it held in the
    // slot before); it is checked first. Below max_depth, parent itself is answered and
    // the outline is marked too deep.
    int child(int parent, std::string_view name, std::size_t hint = 0);
    bool too_deep() const { return too_deep_; }
    // What is wrong with an outline that is too deep.
    static std::string too_deep_error();
    // Adds a path name ("osc::freq") below the root. A cursor carried from one path to
    // the next (the places that follow those of the path before, level by level) finds
    // names that come in the order they came before without looking them up.
    void add_path(std::string_view path, std::vector<std::size_t>* cursor = nullptr);
    const node& at(int i) const { return nodes_[static_cast<std::size_t>(i)]; }
    std::size_t size() const { return nodes_.size(); }

private:
    std::vector<node> nodes_;
    bool too_deep_ = false;
};

class xml_outline;

struct preset_file {
    preset_file();
    ~preset_file();

    std::string path;  // as named on the command line
    preset_form form = preset_form::xml;
    std::string name;  // the storage name the file gives
    file_outline outline;
    bool clientstate = false;  // an XML file with a clientstate element, empty or not
    // The part of an XML file not outlined yet (preset_load goes on with it), or none.
    std::unique_ptr<xml_outline> rest;
};

struct t_dictionary;
// The outline and storage name of a preset dictionary, as its reader takes them.
void preset_outline_dict(t_dictionary* d, preset_file* f);

// Reads and outlines the file at path (an XML file up to its first slot's end, the
// rest left in f->rest); false with *why saying what is wrong (not naming the file).
bool preset_file_read(const std::string& path, preset_file* f, std::string* why);
// The form a file name's extension gives: true for ".xml" or ".json" (any case).
bool preset_form_of_name(const std::string& name, preset_form* form);
