// The terminal the monitor runs in, for the length of a run: whether standard output is one and
// what it can show (colour, cursor control, characters outside ASCII), how wide it is, and its
// keyboard, read a key at a time while the monitor runs and given back as it was found.
#pragma once

#include <termios.h>

#include <cstddef>
#include <optional>

namespace orrelin::monitor {

class TerminalSession {
public:
    // Looks at standard output and at the variables a terminal program consults (TERM, NO_COLOR,
    // LC_ALL, LC_CTYPE, LANG). With `takeKeyboard`, and only when standard output is a terminal,
    // also takes the keyboard: standard input, when it is a terminal on which this process is in
    // the foreground (a background job that touched it would be stopped), is switched to
    // reading a key at a time without echo. Never fails: what cannot be had is left alone.
    explicit TerminalSession(bool takeKeyboard);
    // Gives the keyboard back with the settings it had.
    ~TerminalSession();

    // Before the process stops (Ctrl-Z): the keyboard back with the settings it had, so that the
    // shell's prompt echoes and edits as usual.
    void release();
    // After the process is continued: the keyboard taken again, with the settings the shell left
    // on it, when it was taken at the start and this process is again in the foreground (after
    // `bg` it is not, and it waits for the `fg` that continues it once more).
    void retake();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Standard output is a terminal.
    [[nodiscard]] bool isTerminal() const { return terminal_; }
    // A terminal that takes colour and cursor control: not a dumb one (an editor's shell buffer,
    // a serial console), on which frames follow each other as in a pipe.
    [[nodiscard]] bool controllable() const { return controllable_; }
    // Colour is wanted: a controllable terminal and no non-empty NO_COLOR.
    [[nodiscard]] bool colour() const { return colour_; }
    // The locale names UTF-8 (the first of LC_ALL, LC_CTYPE and LANG that is set and not empty
    // says so, as tmux and less read it); without one the locale is "C", whose characters are
    // ASCII.
    [[nodiscard]] bool unicode() const { return unicode_; }
    // The keyboard was taken, so its keys can be waited for.
    [[nodiscard]] bool keyboardActive() const { return keyboard_; }

    // The terminal's columns, asked anew on each call (the window may have been resized);
    // absent when standard output is not a terminal or the terminal does not say.
    [[nodiscard]] std::optional<std::size_t> columns() const;
    // Its rows, likewise.
    [[nodiscard]] std::optional<std::size_t> rows() const;

    // The terminal echoes control characters ("^C" at the cursor after an interrupt): ECHO and
    // ECHOCTL are both set on standard output's terminal. False when it cannot be asked.
    [[nodiscard]] bool echoesControlCharacters() const;

private:
    bool terminal_ = false;
    bool controllable_ = false;
    bool colour_ = false;
    bool unicode_ = false;
    // Takes the keyboard when standard input is a terminal with this process in the foreground.
    void takeKeyboard();

    bool wantsKeyboard_ = false;  // asked for the keyboard, and standard output is a terminal
    bool keyboard_ = false;
    termios savedKeyboard_{};
};

}  // namespace orrelin::monitor
