// Expat parsers whose memory comes through the host's fault points. Expat frees its
// blocks with the suite's free, so the three calls only need to agree with each other.
#include <cstdlib>

#include "zev/fault.h"
#include "zev/xml.h"

namespace {

void* xml_malloc(std::size_t size) { return fault_point(fault_kind::alloc) ? nullptr : std::malloc(size); }

void* xml_realloc(void* p, std::size_t size) {
    return fault_point(fault_kind::alloc) ? nullptr : std::realloc(p, size);
}

void xml_free(void* p) { std::free(p); }

const XML_Memory_Handling_Suite suite = {xml_malloc, xml_realloc, xml_free};

}  // namespace

XML_Parser zev_xml_parser_create() { return XML_ParserCreate_MM(nullptr, &suite, nullptr); }
