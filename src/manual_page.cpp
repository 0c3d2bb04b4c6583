// Writes the manual page quellix(1) from the same table and texts that
// "quellix --help" prints, so the two never tell different things. Run at
// build time; the page carries no date, so two builds of one tree give the
// same bytes.
// Usage: quellix_manual_page <version> <output file>

#include "app/command_line.h"

#include <cstdio>
#include <string>

namespace {

/// Text as roff reads it: a backslash escaped, no line that begins with a
/// control character, and an empty line a new paragraph. In a `literal` (an
/// option, a variable) a hyphen is the minus sign that is typed, elsewhere
/// the hyphen of a word.
std::string roff(const std::string& text, bool literal = false)
{
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && c == '\n')
            out += ".PP";
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && literal)
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("Aufruf: quellix_manual_page <Version> <Datei>\n", stderr);
        return 2;
    }
    std::string page = ".TH QUELLIX 1 \"\" \"Quellix " + roff(argv[1]) + "\" \"Benutzerbefehle\"\n";
    page += ".SH NAME\nquellix \\- " + roff(CommandLine::summary) + "\n";
    page += ".SH ÜBERSICHT\n.B quellix\n[\\fIOption\\fR]\n";
    page += ".SH BESCHREIBUNG\n" + roff(CommandLine::description) + "\n";
    page += ".SH OPTIONEN\n";
    for (const CommandLine::Option& option : CommandLine::options) {
        page += ".TP\n.B " + roff(option.name, true);
        if (option.argument)
            page += std::string(" \\fI") + roff(option.argument, true) + "\\fR";
        page += "\n" + roff(option.help) + "\n";
    }
    page += ".SH UMGEBUNG\n";
    for (const CommandLine::Variable& variable : CommandLine::environment)
        page += ".TP\n.B " + roff(variable.name, true) + "\n" + roff(variable.help) + "\n";

    std::FILE* file = std::fopen(argv[2], "wb");
    if (!file) {
        std::perror(argv[2]);
        return 1;
    }
    const bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
