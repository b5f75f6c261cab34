// The CSV text of samples.
#include "tools/sample_csv.h"

#include "support/rk_numbers.h"

#include <cmath>

namespace megtools {

namespace {

// A label a spreadsheet program would take for a formula: one beginning
// with "=", "+", "-" or "@" (a tab or a carriage return is escaped first).
bool reads_as_formula(std::string_view text)
{
    return !text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos;
}

// The text with every control character escaped as JSON escapes it: \b,
// \f, \n, \r, \t, and \u00XX for the others, DEL (\u007f) and the C1
// controls U+0080 to U+009F (UTF-8 C2 80 to C2 9F), which some terminals
// also obey. Other bytes are kept, a backslash among them.
std::string without_controls(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            c = static_cast<unsigned char>(text[++i]);
        } else if (c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

}  // namespace

std::string csv_field(std::string_view label)
{
    const std::string text = without_controls(label);
    const bool formula = reads_as_formula(text);
    const bool quoted = formula || text.find_first_of(",\"") != std::string::npos ||
                        (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted)
        return text;
    std::string out = formula ? "\"'" : "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string csv_header_row(const std::vector<std::string> &labels)
{
    if (labels.size() == 1 && labels[0].empty())
        return "\"\"\n";
    std::string out;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        if (k > 0)
            out += ',';
        out += csv_field(labels[k]);
    }
    out += '\n';
    return out;
}

void append_csv_number(std::string &out, double value)
{
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "Inf" : "-Inf";
        return;
    }
    char buffer[RK_SHORTEST_ROOM];
    const int n = rk_format_shortest(buffer, sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(n));
}

void append_csv_rows(std::string &out, const float *values, std::size_t channels, std::size_t points,
                     const double *first)
{
    for (std::size_t t = 0; t < points; ++t) {
        if (first) {
            append_csv_number(out, first[t]);
            out += ',';
        }
        for (std::size_t k = 0; k < channels; ++k) {
            if (k > 0)
                out += ',';
            append_csv_number(out, values[k * points + t]);
        }
        out += '\n';
    }
}

}  // namespace megtools
