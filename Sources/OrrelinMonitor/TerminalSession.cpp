// The terminal's settings are read and changed with termios(3) and its size with TIOCGWINSZ.
#include "OrrelinMonitor/TerminalSession.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "OrrelinPlatform/Posix/Environment.hpp"
#include "OrrelinMonitor/Terminal.hpp"

namespace orrelin::monitor {
namespace {

// Looks once at what standard output can show, and switches standard input to reading single keys
// and back. The constructor and retake() both go through takeKeyboard(), which saves the settings
// that release() and the destructor restore; keyboard_ records whether there is anything to give
// back. The locale is decided by the first variable that is set and not empty, so LC_ALL=C with
// LANG=en_US.UTF-8 is not UTF-8.
bool localeIsUTF8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        auto value = platform::environmentValue(name);
        if (!value || value->empty()) {
            continue;
        }
        std::transform(value->begin(), value->end(), value->begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return value->find("utf-8") != std::string::npos ||
               value->find("utf8") != std::string::npos;
    }
    return false;
}

}  // namespace

// Members are initialised in declaration order: controllable_ reads terminal_, and colour_ reads
// controllable_.
TerminalSession::TerminalSession(bool takeKeyboard)
    : terminal_(isatty(STDOUT_FILENO) == 1),
      controllable_(terminal_ && platform::environmentValue("TERM") != "dumb"),
      colour_(wantsColour(controllable_, platform::environmentValue("NO_COLOR"))),
      unicode_(localeIsUTF8()),
      wantsKeyboard_(takeKeyboard && terminal_) {
    this->takeKeyboard();
}

TerminalSession::~TerminalSession() {
    release();
}

void TerminalSession::takeKeyboard() {
    // The keyboard_ test keeps a second call from saving the changed settings as the ones to
    // restore. The group comparison must precede tcsetattr, which would stop a background process.
    if (!wantsKeyboard_ || keyboard_ || isatty(STDIN_FILENO) != 1 ||
        tcgetpgrp(STDIN_FILENO) != getpgrp() || tcgetattr(STDIN_FILENO, &savedKeyboard_) != 0) {
        return;
    }
    termios keys = savedKeyboard_;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both at zero a read returns at once, with no bytes when no key is waiting.
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    keyboard_ = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
}

void TerminalSession::release() {
    if (keyboard_) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedKeyboard_);
        keyboard_ = false;
    }
}

void TerminalSession::retake() {
    takeKeyboard();
}

std::optional<std::size_t> TerminalSession::columns() const {
    winsize window{};
    if (terminal_ && ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0) {
        return window.ws_col;
    }
    return std::nullopt;
}

std::optional<std::size_t> TerminalSession::rows() const {
    winsize window{};
    if (terminal_ && ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_row > 0) {
        return window.ws_row;
    }
    return std::nullopt;
}

bool TerminalSession::echoesControlCharacters() const {
    termios settings{};
    return tcgetattr(STDOUT_FILENO, &settings) == 0 && (settings.c_lflag & ECHO) != 0 &&
           (settings.c_lflag & ECHOCTL) != 0;
}

}  // namespace orrelin::monitor
