/*
 * Carries out the rules of input_rules.h on UTF-16 text. It filters typing in the number boxes and
 * the pace dialog, reads the pace through read_typed_number, checks addresses before a browser
 * gets them, and makes a save name's extension match the chosen export format. The extension
 * helpers are templates, so UTF-8 and UTF-16 names share one path.
 */
#include "presenter/input_rules.h"

#include <cstdio>
#include <type_traits>

#include "export/export_format.h"
#include "presenter/form.h"
#include "text/ascii.h"
#include "text/typed_number.h"

namespace lanyi {

namespace {

bool is_control(char16_t c) { return c < 32 || c == 0x7F; }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Where the name's extension starts (its dot), or npos when its last part has none.
template <class Char>
std::size_t extension_at(std::basic_string_view<Char> name) {
    // Scans backwards so that the last dot counts, and stops at a separator: "c.tar.gz" has its
    // extension at ".gz", while "a.b/c" has none.
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] == Char('.')) return i;
        if (name[i] == Char('/') || name[i] == Char('\\')) break;
    }
    return std::basic_string_view<Char>::npos;
}

// The extension with its dot, as ASCII ("~" for any other character); empty
// when there is none.
template <class Char>
std::string ascii_extension(std::basic_string_view<Char> name) {
    const std::size_t at = extension_at(name);
    std::string extension;
    if (at == std::basic_string_view<Char>::npos) return extension;
    for (Char c : name.substr(at)) {
        // Code units above 0x7E become "~" so the extension can be compared as narrow ASCII; a
        // UTF-8 name gives one "~" per byte of each multibyte character.
        extension += static_cast<std::make_unsigned_t<Char>>(c) > 0x7E ? '~' : static_cast<char>(c);
    }
    return extension;
}

template <class Char>
std::basic_string<Char> fit_name(std::basic_string_view<Char> name, ExportFormat format) {
    const std::string_view wanted = export_format_info(format).extension;
    std::basic_string<Char> fitted(name);
    const std::string extension = ascii_extension(name);
    // A lone dot is not an extension: "report." gives "." (size 1) and is treated like a name with
    // none.
    const bool known = extension.size() > 1 && export_format_for_name(extension).has_value();
    if (extension.size() > 1 && !known) return fitted;  // the user's own
    if (known && equal_ignoring_ascii_case(extension, wanted)) return fitted;
    // A known extension of another format is cut off before the wanted one goes on, and a trailing
    // lone dot is dropped so the name does not end with two dots.
    if (known) fitted.resize(extension_at(name));
    else if (!fitted.empty() && fitted.back() == Char('.')) fitted.pop_back();
    for (char c : wanted) fitted += static_cast<Char>(c);
    return fitted;
}

}  // namespace

bool box_takes_typed(EditBox box, std::u16string_view typed, int kept) {
    const EditForm& form = edit_form(box);
    int added = 0;
    for (char16_t c : typed) {
        if (is_control(c)) continue;
        // One wrong character refuses the whole typing, so a pasted "12a" adds nothing at all.
        if (form.number_box && c != u'-' && !is_digit(c)) return false;
        ++added;
    }
    // Typing made only of control characters always passes; otherwise the count must fit. With
    // typed_length 3 and kept 2, one digit passes and two do not.
    return added == 0 || form.typed_length <= 0 || kept + added <= form.typed_length;
}

bool closes_window(bool escape, KeyModifiers modifiers) { return escape && !modifiers.any(); }

std::u16string pace_text(double requests_per_second) {
    char shown[32];
    // One decimal place, as read_pace takes it: 2.5 shows as "2.5" and 10 as "10.0".
    std::snprintf(shown, sizeof shown, "%.1f", requests_per_second);
    return std::u16string(shown, shown + std::char_traits<char>::length(shown));
}

bool pace_takes_typed(std::u16string_view typed) {
    for (char16_t c : typed)
        if (!is_control(c) && c != u'.' && !is_digit(c)) return false;
    return true;
}

std::optional<double> read_pace(std::u16string_view typed) {
    std::string narrow;
    for (char16_t c : typed) {
        if (c == 0 || c > 0x7E) return std::nullopt;  // no full-width digits either
        narrow += static_cast<char>(c);
    }
    return read_typed_number(narrow, NumberRange{0, kMostPace, 1}).value;
}

bool is_web_address(std::string_view url) {
    std::string_view rest;
    if (starts_with_ignoring_ascii_case(url, "http://")) rest = url.substr(7);
    else if (starts_with_ignoring_ascii_case(url, "https://")) rest = url.substr(8);
    else return false;
    // The host runs to the first "/", "?" or "#". An empty host, or one starting with ":" (a port
    // with no name) or "@", is refused.
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty() || host.front() == ':' || host.front() == '@') return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F || c == '"') return false;  // no spaces or quotes to split it
    return true;
}

std::string name_for_type(std::string_view name, ExportFormat format) { return fit_name(name, format); }

std::u16string name_for_type(std::u16string_view name, ExportFormat format) { return fit_name(name, format); }

}  // namespace lanyi
