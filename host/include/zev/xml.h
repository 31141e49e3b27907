// XML parsers over the host's memory: expat parsers whose every allocation is a fault
// point (fault_kind::alloc), so that tests can fail the parser's creation and any
// allocation it makes while parsing.
#pragma once

#include <expat.h>

// XML_ParserCreate (no encoding named) with the host's memory suite; none when the
// parser cannot be made. Free it with XML_ParserFree.
XML_Parser zev_xml_parser_create();
