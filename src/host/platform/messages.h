// The program's voice on standard error: every line it says there is "fmnoise: ..." and one
// line. What a user typed (a file name, a key script) may hold bytes that a terminal acts on; a
// line is said with those shown as \xHH, and a quote of the user's text is cut to a length a
// reader can take in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

inline constexpr std::size_t kLongestQuote = 200;  // bytes of the user's text a message repeats

// "fmnoise: " + line + a line break, on standard error.
void Say(std::string_view line);
// The text as a message quotes it: at most kLongestQuote bytes, longer ones cut with "...",
// shown as Printable does. A quote is escaped where it is made, since a message may go on as a
// C string (an exception's what()) that a NUL would cut.
std::string Quoted(std::string_view text);
// A value as a line repeats it after the option or field it was given to ("--speed 2x: ..."):
// as Quoted, in single quotes where it is empty or holds a blank or a quote, so that a space at
// its edge shows; a quote inside is \'.
std::string Echoed(std::string_view value);
// Names as a line lists them: "a, b and c" (conjunction "and"), or "a, b or c".
std::string ListNames(std::vector<std::string_view> names, std::string_view conjunction);
// The line with control characters and bytes that are not UTF-8 shown as \xHH.
std::string Printable(std::string_view line);

}  // namespace host
