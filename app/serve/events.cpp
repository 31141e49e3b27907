// The stream of changes to the pages; see events.h.
#include "events.h"

#include <algorithm>

namespace {

// The console lines a page that is behind still gets: the latest ones.
constexpr std::size_t console_kept = 500;

void join(std::string& out, const std::vector<std::string>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += ',';
        out += parts[i];
    }
}

}  // namespace

void serve_subscriber::merged::add(const serve_update& u) {
    any = true;
    for (const serve_update::tree_part& t : u.tree) {
        tree.emplace_back(u.at(t.change));
        bytes += t.change.end - t.change.begin;
        // A value waiting for a box that went is not to be shown on whatever comes in
        // its place.
        for (serve_update::span r : t.removed) {
            auto it = value_at.find(std::string(u.at(r)));
            if (it == value_at.end()) continue;
            bytes -= values[it->second].second.size();
            values[it->second].second.clear();
            value_at.erase(it);
        }
    }
    for (const serve_update::value_part& v : u.values) {
        std::string key(u.at(v.key));
        auto [it, fresh] = value_at.try_emplace(key, values.size());
        if (fresh) values.emplace_back(std::move(key), std::string());
        std::string& member = values[it->second].second;
        bytes -= member.size();
        member.assign(u.at(v.member));
        bytes += member.size();
    }
    for (const serve_update::field_part& f : u.fields) {
        std::string& member = fields[std::string(u.at(f.storage))][std::string(u.at(f.name))];
        bytes -= member.size();
        member.assign(u.at(f.member));
        bytes += member.size();
    }
    for (serve_update::span c : u.console) {
        console.emplace_back(u.at(c));
        bytes += c.end - c.begin;
    }
    if (console.size() > console_kept) {
        auto drop = console.begin() + static_cast<long>(console.size() - console_kept);
        for (auto it = console.begin(); it != drop; ++it) bytes -= it->size();
        console.erase(console.begin(), drop);
    }
}

std::string serve_subscriber::merged::text() const {
    std::string out;
    out.reserve(bytes + 64 + fields.size() * 8);
    out += R"({"type":"update","tree":[)";
    join(out, tree);
    out += R"(],"values":{)";
    bool first = true;
    for (const auto& [key, member] : values) {
        if (member.empty()) continue;
        if (!first) out += ',';
        first = false;
        out += member;
    }
    out += R"(},"storages":{)";
    first = true;
    for (const auto& [storage, members] : fields) {
        if (!first) out += ',';
        first = false;
        out += storage;
        out += ":{";
        bool first_field = true;
        for (const auto& [name, member] : members) {
            if (!first_field) out += ',';
            first_field = false;
            out += member;
        }
        out += '}';
    }
    out += R"(},"console":[)";
    join(out, console);
    out += "]}";
    return out;
}

bool serve_subscriber::push_first(std::string message) {
    std::function<void()> ready;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        first_ = std::move(message);
        ready = on_ready_;
    }
    ready_.notify_one();
    if (ready) ready();
    return true;
}

bool serve_subscriber::push(const std::shared_ptr<const serve_update>& update) {
    std::function<void()> ready;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        if (!single_ && !waiting_.any) {
            single_ = update;
        } else {
            if (single_) {
                waiting_.add(*single_);
                single_.reset();
            }
            waiting_.add(*update);
            if (waiting_.bytes > limit_) {
                closed_ = true;
                waiting_ = {};
                first_.reset();
            }
        }
        ready = on_ready_;
    }
    ready_.notify_one();
    if (ready) ready();
    return true;
}

std::optional<std::string> serve_subscriber::take_locked() {
    if (closed_) return std::nullopt;
    if (first_) {
        std::optional<std::string> m = std::move(first_);
        first_.reset();
        return m;
    }
    if (single_) {
        std::string m = single_->text;
        single_.reset();
        return m;
    }
    if (!waiting_.any) return std::nullopt;
    std::string m = waiting_.text();
    waiting_ = {};
    return m;
}

std::optional<std::string> serve_subscriber::next(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, wait, [this] { return ready_locked() || closed_; });
    return take_locked();
}

std::optional<std::string> serve_subscriber::take() {
    std::lock_guard lock(mutex_);
    return take_locked();
}

void serve_subscriber::on_ready(std::function<void()> ready) {
    std::lock_guard lock(mutex_);
    on_ready_ = std::move(ready);
}

void serve_subscriber::close() {
    std::function<void()> ready;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        first_.reset();
        single_.reset();
        waiting_ = {};
        ready = std::move(on_ready_);
    }
    ready_.notify_all();
    if (ready) ready();
}

bool serve_subscriber::closed() {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::size_t serve_subscriber::waiting() {
    std::lock_guard lock(mutex_);
    return (first_ ? first_->size() : 0) + (single_ ? single_->text.size() : 0) + waiting_.bytes;
}

std::shared_ptr<serve_subscriber> serve_events::subscribe(const std::string& first) {
    std::lock_guard lock(mutex_);
    std::erase_if(subscribers_, [](const auto& s) { return s->closed(); });
    if (closed_ || subscribers_.size() >= max_subscribers) return nullptr;
    auto s = std::make_shared<serve_subscriber>(limit_);
    s->push_first(first);
    subscribers_.push_back(s);
    return s;
}

void serve_events::publish(const std::shared_ptr<const serve_update>& update) {
    std::lock_guard lock(mutex_);
    std::erase_if(subscribers_, [&update](const auto& s) { return !s->push(update); });
}

std::size_t serve_events::count() {
    std::lock_guard lock(mutex_);
    std::erase_if(subscribers_, [](const auto& s) { return s->closed(); });
    return subscribers_.size();
}

void serve_events::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // A reader still holding its shared_ptr wakes and finds its subscriber closed; the object
    // lives until that pointer goes.
    for (auto& s : subscribers_) s->close();
    subscribers_.clear();
}
