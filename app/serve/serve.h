// zev --serve: the headless host with a web page as its screen.
//
// The host runs on the main thread as zev runs it (plug-ins, patcher document, the
// script if given); the HTTP server runs on an I/O thread of its own and never touches
// host objects: it hands every request to the main thread (serve_inbox) and is called
// back with the answer. After each request, and after any idle turn that did work, the main thread
// sends what its feed heard changed to every page as one message (serve_events; the
// messages are in docs/webview-protocol.md). SIGINT or SIGTERM ends the run (signals.h): the
// line running stops, the patcher is closed as a user would close it and the exit status
// is 0.
#pragma once

#include <iosfwd>

#include "options.h"

// Runs zev --serve as options say; answers the exit status (0 at the end by a signal; 1
// when the patcher, the script or the plug-ins cannot be read or the port is taken; 2 for
// an address or a token that cannot be served).
int serve_session(const zev_options& options, std::ostream& out, std::ostream& err);
