// The outline of an XML preset file, streamed through expat a piece at a time, so that
// the text is never held whole. The scan can stop once a slot element has ended and go
// on later, on another thread: nearly every file names all its clients in each slot, so
// the first slot already gives the patcher the plug-in reads into, and the rest of the
// scan runs beside that read, only to confirm that no later slot names more. The scan
// touches nothing of the host's but the file and the outline.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <expat.h>

struct preset_file;

class xml_outline {
public:
    // Scans the file at f->path into f->outline, f->name and f->clientstate.
    explicit xml_outline(preset_file* f);
    ~xml_outline();
    xml_outline(const xml_outline&) = delete;
    xml_outline& operator=(const xml_outline&) = delete;

    // Scans until a slot element has ended, or to the end of the file; then the rest.
    // false with *why on a fault of the file ("line L, column C (byte offset B): ...").
    bool scan_first(std::string* why) { return scan(true, why); }
    bool scan_rest(std::string* why) { return scan(false, why); }
    bool finished() const { return finished_; }

    struct state;

private:
    bool scan(bool until_slot, std::string* why);
    bool fault(std::string* why);

    preset_file* f_;
    std::ifstream in_;
    XML_Parser parser_ = nullptr;
    std::unique_ptr<state> state_;
    std::vector<char> piece_;
    bool finished_ = false;
};
