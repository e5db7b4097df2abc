// What the monitor needs to know about the terminal it writes to: how wide a text shows, whether
// colour is wanted, and the few control sequences that redraw a frame in place and give the
// terminal back as it was found.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "OrrelinCore/Thresholds.hpp"

namespace orrelin::monitor {

// The number of terminal columns `text` takes, character by character as the platform counts
// them (platform::characterWidth: two for CJK and most emoji, none for a combining mark or a
// zero-width character, one for the rest), control sequences that start with ESC '[' taking
// none, and each ill-formed part of the UTF-8 one (platform::displayColumns). Every character the monitor itself writes (figure
// space, degree sign, middle dot, ellipsis, block elements, en dash) is one column wide.
[[nodiscard]] std::size_t displayWidth(std::string_view text);

// `text` cut to at most `width` columns, ending in "…" when anything was cut. Never splits a
// UTF-8 sequence, nor a character from the combining marks that follow it. Expects text without
// control sequences.
[[nodiscard]] std::string truncateToWidth(std::string_view text, std::size_t width);

// `text` followed by spaces up to `width` columns (cut first when it is wider).
[[nodiscard]] std::string padToWidth(std::string_view text, std::size_t width);

// `text` from outside the program (a feed's version or keys, a volume's label, any name the
// machine reports) made safe to draw: every C0 control and DEL shows as its Unicode control
// picture (ESC as "␛", a line feed as "␊"), and every C1 control, bidirectional override and
// maximal ill-formed part of the UTF-8 as one "�" (U+FFFD, platform::replacingIllFormedUtf8's
// repair), so that the text can neither move the cursor nor send the terminal a command, and each
// replacement takes one column.
[[nodiscard]] std::string printable(std::string_view text);

// `text` (a frame, with or without colour sequences) for a terminal whose locale is not UTF-8:
// each character the monitor writes outside ASCII becomes one plain ASCII character in the same
// column (bars "_.:-=+*#", "·" as "|", "…" as "~", "–" as "-", "×" as "X", "°" and the figure
// space as a space), and anything else outside ASCII as one "?" per column it takes (none for a
// combining mark, two for a CJK character), so that every line keeps its width.
[[nodiscard]] std::string asciiOnly(std::string_view text);

// The character that marks a figure's alert level, with or without colour: a space for none,
// "!" for warning, "×" (U+00D7) for critical.
[[nodiscard]] std::string_view marker(AlertLevel level);

// `text` wrapped in the colour of `level` (yellow for warning, bold red for critical) when
// `colour` is on; unchanged otherwise or for level none.
[[nodiscard]] std::string coloured(std::string_view text, AlertLevel level, bool colour);

// Whether to colour: only when standard output is a terminal, and the user has not asked for
// none with a non-empty NO_COLOR (https://no-color.org). `noColor` is the variable's value,
// absent when unset.
[[nodiscard]] bool wantsColour(bool outputIsTerminal, const std::optional<std::string>& noColor);

namespace ansi {
inline constexpr std::string_view hideCursor = "\x1b[?25l";
inline constexpr std::string_view showCursor = "\x1b[?25h";
inline constexpr std::string_view home = "\x1b[H";              // cursor to row 1, column 1
inline constexpr std::string_view clearScreen = "\x1b[2J";      // whole screen, cursor unmoved
inline constexpr std::string_view clearToLineEnd = "\x1b[K";    // rest of the cursor's line
inline constexpr std::string_view clearToScreenEnd = "\x1b[J";  // from the cursor down
inline constexpr std::string_view reset = "\x1b[0m";
}  // namespace ansi

// A frame as written over the previous one on a terminal: cursor home, every line cleared to its
// end after its text (a shorter line leaves nothing of the longer one before it), and everything
// below the frame cleared (a frame with fewer lines leaves no stale lines under it).
[[nodiscard]] std::string inPlace(std::string_view frame);

}  // namespace orrelin::monitor
