#include "state/settings_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "calc/decimal_text.h"
#include "calc/double_from_chars.h"
#include "calc/value_text.h"
#include "state/utf8.h"

namespace kalvoro {
namespace {

constexpr std::string_view kCrLf = "\r\n";
// No line the program writes comes near this; a longer one is junk and is not kept.
constexpr std::size_t kMaxLineLength = 1 << 20;

void WriteQuoted(std::ostream& out, std::u16string_view text) {
  out << '"' << EncodeUtf8(text) << '"';
}

void WriteNumber(std::ostream& out, long long number) {
  std::string text;
  AppendDecimal(text, number);
  out << text;
}

// Numbers go out in their text form, which always uses "." and never a thousands separator.
void WriteValue(std::ostream& out, const Value& value) {
  switch (value.Kind()) {
    case VarKind::Empty:
      break;
    case VarKind::Null:
      out << "#NULL#";
      break;
    case VarKind::Boolean:
      out << (value.BooleanValue() ? "#TRUE#" : "#FALSE#");
      break;
    case VarKind::String:
      WriteQuoted(out, value.StringValue());
      break;
    default:
      out << EncodeUtf8(ToText(value));
      break;
  }
}

struct Field {
  std::u16string text;
  bool quoted = false;
};

// The fields of one line: spaces before a field are skipped; a quoted field runs to its closing
// quote, any other to the next comma or the line's end.
std::vector<Field> SplitFields(std::u16string_view line) {
  std::vector<Field> fields;
  std::size_t at = 0;
  for (;;) {
    while (at < line.size() && line[at] == u' ')
      ++at;
    Field field;
    if (at < line.size() && line[at] == u'"') {
      const std::size_t close = line.find(u'"', at + 1);
      field.quoted = true;
      field.text = line.substr(at + 1, close == std::u16string_view::npos ? close : close - at - 1);
      at = close == std::u16string_view::npos ? line.size() : close + 1;
      at = std::min(line.find(u',', at), line.size());
    } else {
      const std::size_t comma = std::min(line.find(u',', at), line.size());
      std::u16string_view text = line.substr(at, comma - at);
      while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
      field.text = text;
      at = comma;
    }
    fields.push_back(std::move(field));
    if (at >= line.size()) return fields;
    ++at;  // the comma
  }
}

// The largest double's text of 15 digits rounds up past it, so it is the one number a save writes
// that lies out of range: it reads back as the largest double again.
std::optional<double> ReadLargestDouble(std::string_view text) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  static const std::string largestText = EncodeUtf8(ToText(Value::Double(kLargest)));
  const bool negative = text.starts_with('-');
  if (text.substr(negative ? 1 : 0) != largestText) return std::nullopt;
  return negative ? -kLargest : kLargest;
}

// A plain decimal number as the file holds it; the parse is strict so junk is not taken for one.
[[nodiscard]] std::optional<double> ReadDecimal(std::u16string_view text) {
  std::string ascii;
  for (char16_t c : text) {
    const bool allowed =
        (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E';
    if (!allowed) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  const char* first = ascii.data();
  const char* last = first + ascii.size();
  if (first != last && *first == '+') ++first;
  double value = 0;
  const auto [end, error] = DoubleFromChars(first, last, value);
  if (error == std::errc::result_out_of_range && end == last) {
    return ReadLargestDouble(std::string_view(first, last));
  }
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Whole numbers come back as the smallest integer kind that holds them, others as Double: equal
// to what was written either way.
[[nodiscard]] std::optional<Value> ReadValue(const Field& field) {
  // A NUL is damage: kept in a text, it would make every file saved from it damaged too.
  if (field.quoted) {
    if (field.text.find(u'\0') != std::u16string::npos) return std::nullopt;
    return Value::String(field.text);
  }
  if (field.text.empty()) return Value::Empty();
  if (field.text == u"#TRUE#") return Value::Boolean(true);
  if (field.text == u"#FALSE#") return Value::Boolean(false);
  if (field.text == u"#NULL#") return Value::Null();
  const std::optional<double> number = ReadDecimal(field.text);
  if (!number) return std::nullopt;
  const bool whole = field.text.find_first_of(u".eE") == std::u16string::npos;
  if (whole && *number >= -32768 && *number <= 32767) {
    return Value::Integer(static_cast<std::int16_t>(*number));
  }
  if (whole && *number >= -2147483648.0 && *number <= 2147483647.0) {
    return Value::Long(static_cast<std::int32_t>(*number));
  }
  return Value::Double(*number);
}

[[nodiscard]] std::optional<int> ReadGeometry(const Field& field) {
  if (field.quoted) return std::nullopt;
  const std::optional<double> number = ReadDecimal(field.text);
  if (!number || std::fabs(*number) > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(std::lround(*number));
}

struct FileLines {
  std::vector<std::optional<std::u16string>> lines;
  bool moreLines = false;  // something follows the format's last line
  bool nulByte = false;
  bool utf16Mark = false;  // the file starts with a byte-order mark of UTF-16
};

// Splits the input into lines at CR LF, LF or CR. A line too long to be anything the program
// wrote counts as a line but yields nothing.
FileLines ReadLines(std::istream& in) {
  FileLines file;
  std::vector<std::optional<std::u16string>>& lines = file.lines;
  std::string line;
  bool tooLong = false;
  auto finish = [&] {
    lines.push_back(tooLong ? std::nullopt : std::optional(DecodeUtf8Lenient(line)));
    line.clear();
    tooLong = false;
  };
  std::string start;  // the first two bytes, for the byte-order mark
  char c = 0;
  while (static_cast<int>(lines.size()) < kSettingsLineCount && in.get(c)) {
    if (c == '\0') file.nulByte = true;
    if (start.size() < 2) start.push_back(c);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && in.peek() == '\n') in.get(c);
      finish();
    } else if (line.size() < kMaxLineLength) {
      line.push_back(c);
    } else {
      tooLong = true;
    }
  }
  if (!line.empty() && static_cast<int>(lines.size()) < kSettingsLineCount) finish();
  file.moreLines = in.peek() != std::char_traits<char>::eof();
  file.utf16Mark = start == "\xFF\xFE" || start == "\xFE\xFF";
  // A byte-order mark some editors put before the first line is no part of it.
  if (!lines.empty() && lines[0] && lines[0]->starts_with(u'\uFEFF')) lines[0]->erase(0, 1);
  return file;
}

// A save writes a name between quotes with nothing escaped, so a quote in it would end it early,
// and a control character is nothing a variable can be named with: such a line is damage.
bool IsWritableName(std::u16string_view name) {
  return std::none_of(name.begin(), name.end(),
                      [](char16_t c) { return c == u'"' || c < u' ' || c == u'\x7f'; });
}

// --- What a save writes, line by line: anything else makes the file damaged. ---

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

std::size_t SkipDigits(std::u16string_view text, std::size_t at) {
  while (at < text.size() && IsDigit(text[at]))
    ++at;
  return at;
}

// A whole number in an int, as the geometry is written.
bool IsGeometryText(std::u16string_view text) {
  const std::size_t digits = text.starts_with(u'-') ? 1 : 0;
  if (SkipDigits(text, digits) != text.size() || text.size() == digits) return false;
  return ReadGeometry(Field{std::u16string(text), false}).has_value();
}

// Digits with a fraction and an exponent, each optional, as this program writes a number or a
// writer of the same format could: "12", "-0.25", ".5", "1E+15", "4.94065645841247E-324".
bool IsNumberText(std::u16string_view text) {
  std::size_t at = text.starts_with(u'-') ? 1 : 0;
  const std::size_t integerEnd = SkipDigits(text, at);
  bool digits = integerEnd > at;
  at = integerEnd;
  if (at < text.size() && text[at] == u'.') {
    const std::size_t fractionEnd = SkipDigits(text, at + 1);
    digits = digits || fractionEnd > at + 1;
    at = fractionEnd;
  }
  if (!digits) return false;
  if (at < text.size() && (text[at] == u'E' || text[at] == u'e')) {
    ++at;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) ++at;
    const std::size_t exponentEnd = SkipDigits(text, at);
    if (exponentEnd == at) return false;
    at = exponentEnd;
  }
  return at == text.size();
}

// The text between the quotes of a line that is one quoted field and nothing else.
std::optional<std::u16string_view> QuotedLine(std::u16string_view line) {
  if (line.size() < 2 || line.front() != u'"' || line.back() != u'"') return std::nullopt;
  const std::u16string_view text = line.substr(1, line.size() - 2);
  if (text.find(u'"') != std::u16string_view::npos) return std::nullopt;
  return text;
}

bool IsValueLine(std::u16string_view line) {
  if (line.empty() || QuotedLine(line)) return true;
  if (line == u"#TRUE#" || line == u"#FALSE#" || line == u"#NULL#") return true;
  return IsNumberText(line) && ReadValue(Field{std::u16string(line), false}).has_value();
}

// Why one line is not what a save writes there; nothing when it is.
std::optional<std::string> LineFault(int index, std::u16string_view line) {
  if (index == 0 || index == 2) {
    if (!IsGeometryText(line)) return "the geometry is no whole number";
  } else if (index == 1) {
    const std::size_t comma = line.find(u',');
    if (comma == std::u16string_view::npos || !IsGeometryText(line.substr(0, comma)) ||
        !IsGeometryText(line.substr(comma + 1))) {
      return "the height and left are not two whole numbers";
    }
  } else if (index == 3) {
    const std::optional<std::u16string_view> base = QuotedLine(line);
    if (!base || !RadixFromFileText(*base)) return "no output base in quotes";
  } else if (index % 2 == 0) {
    const std::optional<std::u16string_view> name = QuotedLine(line);
    if (!name) return "a name not in quotes";
    if (!IsWritableName(*name)) return "a name with a control character";
  } else if (!IsValueLine(line)) {
    return "a value that is no number, text, #TRUE#, #FALSE# or #NULL#";
  }
  return std::nullopt;
}

std::string DamageOf(const FileLines& file) {
  if (file.utf16Mark) return "a byte-order mark of UTF-16";
  if (file.nulByte) return "a NUL byte";
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    const std::string where = "line " + std::to_string(i + 1) + ": ";
    if (!file.lines[i]) return where + "too long";
    if (std::optional<std::string> fault = LineFault(static_cast<int>(i), *file.lines[i])) {
      return where + *fault;
    }
  }
  if (file.moreLines) return "more than " + std::to_string(kSettingsLineCount) + " lines";
  return {};
}

}  // namespace

std::string SettingsValueText(const Value& value) {
  std::ostringstream out;
  WriteValue(out, value);
  return out.str();
}

void WriteSettings(std::ostream& out, const WindowGeometry& geometry, Radix radixMode,
                   const std::array<VarEntry, modState::kEntryCount>& varTable) {
  WriteNumber(out, geometry[0]);
  out << kCrLf;
  WriteNumber(out, geometry[1]);
  out << ',';  // the height's field ends with a separator: the left follows on its line
  WriteNumber(out, geometry[2]);
  out << kCrLf;
  WriteNumber(out, geometry[3]);
  out << kCrLf;
  WriteQuoted(out, RadixFileText(radixMode));
  out << kCrLf;
  for (const VarEntry& entry : varTable) {
    WriteQuoted(out, entry.name);
    out << kCrLf;
    WriteValue(out, entry.value);
    out << kCrLf;
  }
}

StoredSettings ReadSettings(std::istream& in) {
  StoredSettings settings;
  const FileLines file = ReadLines(in);
  const std::vector<std::optional<std::u16string>>& lines = file.lines;
  settings.damage = DamageOf(file);
  auto fieldsOf = [&lines](int index) {
    const bool readable = index < static_cast<int>(lines.size()) && lines[index].has_value();
    return readable ? SplitFields(*lines[index]) : std::vector<Field>();
  };

  const std::vector<Field> width = fieldsOf(0);
  const std::vector<Field> heightAndLeft = fieldsOf(1);
  const std::vector<Field> top = fieldsOf(2);
  if (!width.empty()) settings.geometry[0] = ReadGeometry(width[0]);
  if (!heightAndLeft.empty()) settings.geometry[1] = ReadGeometry(heightAndLeft[0]);
  if (heightAndLeft.size() > 1) settings.geometry[2] = ReadGeometry(heightAndLeft[1]);
  if (!top.empty()) settings.geometry[3] = ReadGeometry(top[0]);

  // A letter that names none of the four bases leaves the default.
  const std::vector<Field> radix = fieldsOf(3);
  if (!radix.empty()) {
    if (const std::optional<Radix> base = RadixFromFileText(radix[0].text)) {
      settings.radixMode = *base;
    }
  }

  // What is missing or unreadable keeps its first-run name or value.
  for (int i = 0; i < static_cast<int>(modState::kEntryCount); ++i) {
    VarEntry& entry = settings.varTable[static_cast<std::size_t>(i)];
    // Entries 0 and 1 are ans and pi whatever names the file gives them: freed, pi would read 0
    // for ever after and the next save would write them back without a name.
    const bool fixedName =
        i == static_cast<int>(modState::kAnsIndex) || i == static_cast<int>(modState::kPiIndex);
    const std::vector<Field> name = fieldsOf(4 + 2 * i);
    if (!fixedName && !name.empty() && (name[0].quoted || !name[0].text.empty())) {
      // A damaged name frees its entry: its value belongs to no name that could be read.
      if (!IsWritableName(name[0].text)) {
        entry.name.clear();
        continue;
      }
      entry.name = name[0].text;
    }
    const std::vector<Field> value = fieldsOf(5 + 2 * i);
    if (!value.empty()) {
      if (std::optional<Value> read = ReadValue(value[0])) entry.value = *read;
    }
  }
  return settings;
}

}  // namespace kalvoro
