// Numbers as a user types them into a field. Every window reads its typed numbers here, so
// that a slip of the keyboard ("53s0", "1,5") is refused everywhere rather than read by its
// leading digits and sent.
#pragma once

#include "platform/core/String.h"

// A decimal number and nothing else, white space around it aside: an optional sign, digits
// with at most one ".", an optional exponent. Commas may group the whole part's digits by
// three as the program shows them ("1,500", "-12,345.6"); any other comma ("1,5", ",5",
// "1,,0"), a hex, infinite or out-of-range value, or an empty text is no number. Read the
// same in every locale.
bool ReadTypedNumber(const CString& text, double& value);
// The same for a field that takes a whole number: "12" and "1,000" are, "2.5" is not.
bool ReadTypedInteger(const CString& text, long long& value);
