// The lines under the picture at the end of a run: where its results went,
// and, for a run cut short, that it was; and the way every line under the
// picture is written.
#pragma once

#include <string>

namespace control {

// "report appended to VORLA.LOG, record appended to FILE, metrics written
// to FILE", for each file this run wrote (paths as given, escaped when
// written); "" when it wrote none.
std::string ResultsText();

// "run cut short: WHY; report appended to VORLA.LOG", why as the report
// says it ("interrupted (SIGINT)").
std::string CutShortText(const char* why);

// Writes a text under the picture, wrapped at words to the line's width:
// on the terminal when standard output is one (the cursor under the
// picture, the screen given back), else on standard error, so that the
// screen's stream stays as it always was. Nothing for "".
void SayUnderPicture(const std::string& text);

}  // namespace control
