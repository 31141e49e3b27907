// zev's prompt at a terminal, on libedit's readline interface. The completion callback
// has no context argument, so the patcher it completes against is kept here for the
// prompt's life.
#include "prompt.h"

#include <editline/readline.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>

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

// Ctrl-C cancels the line being typed, as a shell's prompt does. While a line is edited
// the terminal's interrupt character is switched off, so Ctrl-C arrives as a key (bound
// here) instead of as SIGINT; libedit sets the terminal back before readline returns, so
// while a line runs Ctrl-C is the terminal's SIGINT as before. No signal handler is
// installed or changed for this.
bool cancelled = false;
constexpr int ctrl_c = 3;

int cancel_line(int, int) {
    cancelled = true;
    rl_done = 1;
    return 0;
}

// libedit reads the terminal's settings afresh for every line, so the edit mode's
// settings are given again before each one.
int no_interrupt_key() {
    static char setty[] = "setty -d -intr";
    rl_parse_and_bind(setty);
    return 0;
}

// The next line typed; none at the end of input. A cancelled line is shown as cancelled
// and is not answered.
char* read_line(std::ostream& out) {
    for (;;) {
        cancelled = false;
        char* raw = readline("zev> ");
        if (!cancelled) return raw;
        std::free(raw);
        out << "^C" << std::endl;
    }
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
    using_history();  // sets libedit up, once: a second set-up leaks the first
    for (const std::string& line : history) add_history(line.c_str());
    rl_add_defun("zev-cancel-line", cancel_line, ctrl_c);
    // A terminal whose interrupt key is another cancels with that one too.
    termios tty {};
    if (tcgetattr(STDIN_FILENO, &tty) == 0 && tty.c_cc[VINTR] != _POSIX_VDISABLE && tty.c_cc[VINTR] != ctrl_c)
        rl_add_defun("zev-cancel-line-intr", cancel_line, tty.c_cc[VINTR]);
    rl_pre_input_hook = no_interrupt_key;
    long number = 0;
    while (char* raw = read_line(z.out())) {
        std::string line(raw);
        std::free(raw);
        ++number;
        if (!line.empty() && (history.empty() || history.back() != line)) {
            add_history(line.c_str());
            history.push_back(line);
        }
        z.run_line(line, number);
        completing_top = z.top();
        if (z.quitting()) break;
    }
    if (!z.quitting()) z.out() << '\n';
    if (!file.empty()) prompt_history_write(file, history);
}
