/*
 * Formats whole numbers through one template that serves both string types. std::to_chars ignores
 * the locale and writes no terminator, so the digits are taken as the range up to its returned
 * pointer.
 */
#include "calc/decimal_text.h"

#include <charconv>

namespace kalvoro {
namespace {

template <typename Text>
void AppendDigits(Text& text, long long number) {
  char buffer[24];  // the widest number and its sign take 20
  const char* first = buffer;
  const char* last = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
  text.append(first, last);
}

}  // namespace

void AppendDecimal(std::string& text, long long number) {
  AppendDigits(text, number);
}

void AppendDecimal(std::u16string& text, long long number) {
  AppendDigits(text, number);
}

std::u16string DecimalText(long long number) {
  std::u16string text;
  AppendDecimal(text, number);
  return text;
}

}  // namespace kalvoro
