// The main thread's side of zev --serve; see host_side.h.
#include "host_side.h"

#include <algorithm>
#include <ostream>

#include <zev/patcher.h>
#include <zev/queue.h>

#include "events.h"
#include "page.h"
#include "signals.h"
#include "session.h"

namespace {

constexpr std::size_t history_lines = 500;
constexpr std::size_t page_lines = 1000;  // as many as the page keeps

serve_answer json_answer(std::string body) {
    serve_answer a;
    a.type = "application/json";
    a.body = std::move(body);
    return a;
}

// Appends the last lines of more to lines, keeping no more than most in all.
void keep_last(std::vector<std::string>& lines, const std::vector<std::string>& more, std::size_t most) {
    auto taken = static_cast<long>(std::min(more.size(), most));
    lines.insert(lines.end(), more.end() - taken, more.end());
    if (lines.size() > most) lines.erase(lines.begin(), lines.end() - static_cast<long>(most));
}

}  // namespace

serve_host::serve_host(t_object* top, serve_events& events, std::ostream& out, std::ostream& err)
    : interpreter_(top, capture_, capture_), events_(events), out_(out), err_(err),
      feed_(std::make_unique<zev_feed>(top)) {
    // A served run ends by a signal; a page cannot end it.
    interpreter_.forbid_quit();
}

serve_host::~serve_host() = default;

std::vector<std::string> serve_host::take_output() {
    std::string text = capture_.take();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The script's problems go to standard error as zev puts them; the rest to standard
    // output. The pages get both, in their order.
    for (const std::string& line : lines) (line.starts_with("zev: ") ? err_ : out_) << line << '\n';
    out_.flush();
    err_.flush();
    // A page shows its last page_lines lines; a request that printed millions sends it
    // no more than those.
    keep_last(pending_console_, lines, page_lines);
    return lines;
}

void serve_host::flush_terminal() { take_output(); }

serve_answer serve_host::run_script(const std::string& text) {
    take_output();
    // The bound counts anew for each request.
    zev_stop_clear();
    std::istringstream lines(text);
    interpreter_.run(lines, false);
    // The run ends now; what the line printed is not worth holding the close up for.
    if (zev_signal_caught()) {
        capture_.take();
        return serve_refused(503, "zev is stopping");
    }
    std::string body;
    for (const std::string& line : take_output()) body += line + '\n';
    serve_answer a;
    a.body = std::move(body);
    return a;
}

std::vector<std::string> serve_host::run_statements(const std::vector<script_statement>& statements) {
    take_output();
    // The bound counts anew for each request, as for a script.
    zev_stop_clear();
    interpreter_.run_statements(statements);
    if (const char* why = zev_stop_pending(); why && !statements.empty()) interpreter_.problem(statements.front().line, why);
    return take_output();
}

serve_answer serve_host::state() { return json_answer(page_state_message(*feed_, history_)); }

serve_answer serve_host::value(const std::string& path) {
    t_object* box = jpatcher_resolvebox(top(), gensym(path.c_str()), nullptr);
    std::string json = box ? page_value_json(box) : "";
    if (json.empty()) return serve_refused(404, "no client at " + path);
    return json_answer(std::move(json));
}

t_object* serve_host::storage_at(const std::string& path, serve_answer* refusal) {
    t_object* box = jpatcher_resolvebox(top(), gensym(path.c_str()), nullptr);
    t_object* o = box ? jbox_get_object(box) : nullptr;
    if (session_is_storage(o)) return o;
    *refusal = serve_refused(404, "no storage object at " + path);
    return nullptr;
}

serve_answer serve_host::slots(const std::string& path) {
    serve_answer refusal;
    t_object* o = storage_at(path, &refusal);
    return o ? json_answer(page_storage_json(o)) : refusal;
}

serve_answer serve_host::window(const std::string& path, const std::string& kind) {
    if (kind != "clients" && kind != "storage") return serve_refused(400, "no window " + kind + "; use clients or storage");
    serve_answer refusal;
    t_object* o = storage_at(path, &refusal);
    if (!o) return refusal;
    std::string json = page_window_json(o, kind == "clients");
    if (json == "null") return serve_refused(404, path + " has no " + (kind == "clients" ? "client" : "storage") + " window open");
    return json_answer(std::move(json));
}

bool serve_host::idle() { return zev_run_until_idle() > 0; }

void serve_host::publish() {
    take_output();
    std::shared_ptr<const serve_update> update;
    if (feed_->top() != top()) {
        // :load put another patcher at the top: the old one's boxes went, the new one's came.
        zev_feed_changes gone = feed_->collect();
        feed_ = std::make_unique<zev_feed>(top(), true);
        zev_feed_changes came = feed_->collect();
        gone.tree.insert(gone.tree.end(), came.tree.begin(), came.tree.end());
        gone.values = std::move(came.values);
        gone.storages = std::move(came.storages);
        update = page_update(*feed_, gone, pending_console_);
    } else if (events_.count() == 0) {
        // No page listens (an OSC-only run): the feed moves on, nothing is encoded.
        feed_->collect();
    } else {
        update = page_update(*feed_, feed_->collect(), pending_console_);
    }
    keep_last(history_, pending_console_, history_lines);
    // A request's many lines leave no capacity behind.
    std::vector<std::string>().swap(pending_console_);
    if (update) events_.publish(update);
}

// The pages already listening get what changed first, so that the new page's state
// and the updates after it never hold the same change twice.
std::string serve_host::state_message() {
    publish();
    return page_state_message(*feed_, history_);
}
