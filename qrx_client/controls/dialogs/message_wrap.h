#pragma once

// Line breaks for the message box: its markup control breaks lines only where the text says
// "<p>".

#include <string>

// `text` (GBK markup) with "<p>" put in front of every 33rd column: ASCII characters and
// entities ("&lt;") count one column, double-byte characters two (as the text conversion
// reads them: a byte it reads alone counts one), and link tags ("<a ...>", "</a>") none. A
// double-byte character that would end on the 32nd column of a line goes to the next line, a
// blank taking its place. Nothing is read past the end of `text`.
std::string wrap_message_text(const std::string& text);
