// Whole numbers as plain decimal digits, with a "-" before a negative one and nothing else: no
// sign for a positive one, no separators, whatever the locale. The labels, the trace's counts
// and the settings file's geometry all write them so.
#pragma once

#include <string>

namespace kalvoro {

void AppendDecimal(std::string& text, long long number);
void AppendDecimal(std::u16string& text, long long number);
std::u16string DecimalText(long long number);

}  // namespace kalvoro
