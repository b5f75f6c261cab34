// The word splitter used to recognise header formats.
#pragma once

// Longest word a destination of rk_parse receives; destinations are buffers
// of RK_PARSE_WORD_MAX + 1 bytes, and a longer word is cut.
constexpr int RK_PARSE_WORD_MAX = 255;

// Splits `size` bytes of `text` into words, one per "s" (or "S") of
// `format`, each copied zero-terminated into the next char * argument.
// Separators are the bytes 0 to 32 and 128 to 255. Never reads past `size`
// bytes; a word that the text does not hold comes out empty.
// Returns 0, or 1 when text, format or size is missing.
int rk_parse(const char *text, int size, const char *format, ...);
