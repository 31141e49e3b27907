// zev's prompt at a terminal, on libedit's readline interface. The completion callback
// has no context argument, so the patcher it completes against is kept here for the
// prompt's life.
#include "prompt.h"

#include <editline/readline.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include <zev/file.h>

namespace {

t_object* completing_top = nullptr;
std::vector<std::string> matches;

char* next_match(const char*, int state) {
    static std::size_t at = 0;
    if (state == 0) at = 0;
    if (at >= matches.size()) return nullptr;
    return strdup(matches[at++].c_str());
}

char** complete(const char* text, int start, int) {
    rl_attempted_completion_over = 1;
    std::string before(rl_line_buffer, static_cast<std::size_t>(start));
    matches = prompt_complete(completing_top, prompt_words_before(before), text);
    if (matches.empty()) return nullptr;
    return rl_completion_matches(text, next_match);
}

}  // namespace

std::string prompt_history_file() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return "";
    return std::string(home) + "/.zev_history";
}

std::vector<std::string> prompt_history_read(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Through the host's one way of replacing a file, so that a failed write leaves the
// history as it was.
bool prompt_history_write(const std::string& file, const std::vector<std::string>& lines) {
    std::string text;
    std::size_t first = lines.size() > prompt_history_max ? lines.size() - prompt_history_max : 0;
    for (std::size_t i = first; i < lines.size(); ++i) text += lines[i] + '\n';
    return zev_writefile(file.c_str(), text.data(), text.size()) == 0;
}

void prompt_run(zev_interpreter& z) {
    completing_top = z.top();
    rl_readline_name = "zev";
    rl_attempted_completion_function = complete;
    static char breaks[] = " \t\n";
    rl_completer_word_break_characters = breaks;
    std::string file = prompt_history_file();
    std::vector<std::string> history = prompt_history_read(file);
    using_history();
    for (const std::string& line : history) add_history(line.c_str());
    long number = 0;
    while (char* raw = readline("zev> ")) {
        std::string line(raw);
        std::free(raw);
        ++number;
        if (!line.empty() && (history.empty() || history.back() != line)) {
            add_history(line.c_str());
            history.push_back(line);
        }
        z.run_line(line, number);
        completing_top = z.top();
    }
    z.out() << '\n';
    if (!file.empty()) prompt_history_write(file, history);
}
