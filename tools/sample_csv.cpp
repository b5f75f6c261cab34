// The CSV text of samples.
#include "tools/sample_csv.h"

#include "support/rk_numbers.h"

#include <cmath>

namespace megtools {

namespace {

// A label a spreadsheet program would take for a formula: one beginning
// with "=", "+", "-", "@", a tab or a carriage return.
bool reads_as_formula(std::string_view text)
{
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace

std::string csv_field(std::string_view text)
{
    const bool formula = reads_as_formula(text);
    const bool quoted = formula || text.find_first_of(",\"\r\n") != std::string_view::npos ||
                        (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted)
        return std::string(text);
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
