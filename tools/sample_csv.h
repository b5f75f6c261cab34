// Samples as the CSV text megdump prints: a row of channel labels, then one
// row per time point with one column per channel.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace megtools {

// One CSV field, never with a control character in it: each is escaped as
// JSON escapes it (\n, \t, \u001b; DEL and U+0080 to U+009F too), a
// backslash is kept as it is. The text is then written as it is, or
// between double quotes (with each quote doubled) when it holds a comma, a
// quote or a space at either end. A text that a spreadsheet program would
// run as a formula (one beginning with "=", "+", "-" or "@") is quoted
// behind a single quote, "'=1+2", so that it opens as text.
std::string csv_field(std::string_view text);

// The row of labels: the fields joined by commas, ended by "\n". A lone
// empty label is written as "" so that the row is not a blank line, which
// CSV readers skip.
std::string csv_header_row(const std::vector<std::string> &labels);

// The text of one sample: the shortest text that reads back as the same
// double (the value megsamples returns for it); NaN, Inf and -Inf for the
// values that are not finite.
void append_csv_number(std::string &out, double value);

// Appends `points` rows: row t holds values[k * points + t] for each of the
// `channels` columns k, separated by commas and ended by "\n"; when `first`
// is given, first[t] before them as a column of its own.
void append_csv_rows(std::string &out, const float *values, std::size_t channels, std::size_t points,
                     const double *first = nullptr);

}  // namespace megtools
