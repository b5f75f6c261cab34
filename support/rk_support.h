// Small text, path and number helpers of the support library.
#pragma once

// True for "/" and for a backslash.
bool checkDir(char c);

// Change the letters a to z into A to Z (strhigher) or A to Z into a to z
// (strlower) in place, leaving every other byte; give the text, null for null.
char *strhigher(char *text);
char *strlower(char *text);
