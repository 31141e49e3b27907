// The streamed outline of an XML preset file; see outline_xml.h.
//
// The elements are taken as the plug-in's reader takes them: slot elements with a
// number from 1 up hold clients, patcher elements name sub-patchers below the element
// they stand in, vexil elements name clients and hold nothing read, path elements name
// clients by path; other elements are looked through; elements nested deeper than the
// reader's stack of 512 are ignored with all they contain.
#include "outline_xml.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <zev/text.h>

#include "preset_file.h"

namespace {

constexpr long stack_depth = 512;
constexpr int dead = -1;
constexpr std::size_t piece_bytes = 1 << 20;

const char* attribute(const char** atts, const char* name) {
    for (; atts[0]; atts += 2)
        if (!std::strcmp(atts[0], name)) return atts[1];
    return nullptr;
}

// The slot number as the reader takes it: a decimal integer, 0 when there is none.
bool slot_number_accepted(const char* text) {
    if (!text) return false;
    char* end = nullptr;
    long long n = std::strtoll(text, &end, 10);
    return end != text && n >= 1 && n < INT_MAX;
}

bool understood(const char* name) {
    for (const char* e : {"slot", "patcher", "vexil", "clientstate", "path"})
        if (!std::strcmp(name, e)) return true;
    return false;
}

}  // namespace

struct xml_outline::state {
    preset_file* f;
    std::vector<int> stack;          // outline node of each understood element, or dead
    std::vector<std::size_t> place;  // per stack level: the next child's expected place
    long overflow = 0;               // understood elements beyond the stack's depth
    bool root_seen = false;
    bool slot_ended = false;

    // The child named in atts below the element on top of the stack, or dead.
    int named_child(const char** atts) {
        int parent = stack.empty() ? dead : stack.back();
        const char* name = attribute(atts, "name");
        if (parent == dead || !name) return dead;
        std::size_t& next = place.back();
        int node = f->outline.child(parent, name, next);
        next = f->outline.at(node).place + 1;
        return node;
    }

    void start(const char* name, const char** atts) {
        if (!root_seen && !std::strcmp(name, "vexilstorage")) {
            root_seen = true;
            if (const char* n = attribute(atts, "name")) f->name = n;
        }
        if (!understood(name)) return;
        if (overflow || static_cast<long>(stack.size()) >= stack_depth) {
            ++overflow;
            return;
        }
        int entry = dead;
        if (!std::strcmp(name, "slot")) {
            if (slot_number_accepted(attribute(atts, "number"))) entry = file_outline::root;
        } else if (!std::strcmp(name, "patcher")) {
            entry = named_child(atts);
        } else if (!std::strcmp(name, "vexil")) {
            named_child(atts);  // a client holds nothing that is read
        } else if (!std::strcmp(name, "clientstate")) {
            f->clientstate = true;
        } else if (const char* path = attribute(atts, "name")) {
            f->outline.add_path(path);
        }
        stack.push_back(entry);
        place.push_back(0);
    }

    void end(const char* name) {
        if (!understood(name)) return;
        if (overflow) {
            --overflow;
            return;
        }
        if (stack.empty()) return;
        stack.pop_back();
        place.pop_back();
        if (!std::strcmp(name, "slot")) slot_ended = true;
    }
};

namespace {

void on_start(void* data, const char* name, const char** atts) {
    static_cast<xml_outline::state*>(data)->start(name, atts);
}

void on_end(void* data, const char* name) { static_cast<xml_outline::state*>(data)->end(name); }

}  // namespace

xml_outline::xml_outline(preset_file* f)
    : f_(f), in_(f->path, std::ios::binary), state_(std::make_unique<state>()), piece_(piece_bytes) {
    state_->f = f;
    state_->place.push_back(0);
    // expat's own allocator: the scan may run beside the host, whose memory is not shared
    // across threads.
    parser_ = XML_ParserCreate(nullptr);
    if (parser_) {
        XML_SetUserData(parser_, state_.get());
        XML_SetElementHandler(parser_, on_start, on_end);
    }
}

xml_outline::~xml_outline() {
    if (parser_) XML_ParserFree(parser_);
}

bool xml_outline::scan(bool until_slot, std::string* why) {
    if (!parser_) {
        *why = "could not allocate memory for parser";
        return false;
    }
    while (!finished_ && !(until_slot && state_->slot_ended)) {
        in_.read(piece_.data(), static_cast<std::streamsize>(piece_.size()));
        std::streamsize got = in_.gcount();
        if (in_.bad()) {
            *why = "read error";
            return false;
        }
        finished_ = got < static_cast<std::streamsize>(piece_.size());
        if (XML_Parse(parser_, piece_.data(), static_cast<int>(got), finished_) != XML_STATUS_OK) return fault(why);
    }
    return true;
}

// The position of a fault as a line and column: the text up to it is read again.
bool xml_outline::fault(std::string* why) {
    std::size_t offset = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_));
    std::string before(offset, '\0');
    std::ifstream again(f_->path, std::ios::binary);
    again.read(before.data(), static_cast<std::streamsize>(offset));
    before.resize(static_cast<std::size_t>(again.gcount()));
    *why = text_position(before, offset) + " (byte offset " + std::to_string(offset) +
           "): " + XML_ErrorString(XML_GetErrorCode(parser_));
    return false;
}
