#include "app/headless_script.h"

#include <optional>

#include "app/json_writer.h"
#include "app/utf8.h"
#include "calc/value_text.h"

namespace kalvoro {
namespace {

// Null has no text form of its own; the runner shows it as an empty text beside its kind.
std::u16string DisplayText(const Value& value) {
  return value.IsNull() ? std::u16string() : ToText(value);
}

void WriteKindAndText(std::ostream& out, const Value& value) {
  out << "\"kind\":\"" << KindName(value.Kind())
      << "\",\"text\":" << JsonString(DisplayText(value));
}

std::string Quoted(std::string_view word) {
  std::string quoted(1, '\'');
  quoted.append(word);
  quoted.push_back('\'');
  return quoted;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

HeadlessScript::HeadlessScript(std::ostream& out, std::ostream& err)
    : out_(out), err_(err), calc_(state_) {
  state_.ResetToFirstRun();
}

int HeadlessScript::Run(std::istream& script) {
  std::string line;
  long lineNumber = 0;
  while (std::getline(script, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!RunLine(line, lineNumber)) return kExitScriptError;
  }
  out_.flush();
  return kExitOk;
}

void HeadlessScript::Fail(long lineNumber, std::string_view message) {
  out_.flush();
  err_ << "kalvoro-headless: line " << lineNumber << ": " << message << '\n';
}

bool HeadlessScript::RunLine(std::string_view line, long lineNumber) {
  if (IsBlank(line) || line.front() == '#') return true;

  const std::size_t space = line.find(' ');
  const std::string_view command = line.substr(0, space);
  const bool hasArgument = space != std::string_view::npos;
  // Everything after the single space is the argument, spaces included.
  const std::string_view argumentBytes = hasArgument ? line.substr(space + 1) : std::string_view();
  const std::optional<std::u16string> argument = DecodeUtf8(argumentBytes);
  if (!argument) {
    Fail(lineNumber, "the line is not valid UTF-8");
    return false;
  }

  if (command == "eval") {
    if (!hasArgument) {
      Fail(lineNumber, "'eval' needs a text: eval TEXT");
      return false;
    }
    WriteEval(*argument);
    return true;
  }
  if (command == "vars" || command == "trace") {
    if (hasArgument) {
      Fail(lineNumber, Quoted(command) + " takes no argument");
      return false;
    }
    if (command == "vars") {
      WriteVars();
    } else {
      WriteTrace();
    }
    return true;
  }
  Fail(lineNumber, "unknown command " + Quoted(command));
  return false;
}

void HeadlessScript::WriteEval(std::u16string_view text) {
  const Value result = calc_.Evaluate(text, 1);
  // Each eval closes its trace like a statement does, so the next one starts at count 1.
  calc_.trace.WriteSeparator();
  calc_.trace.traceCount = 0;
  out_ << '{';
  WriteKindAndText(out_, result);
  out_ << "}\n";
}

void HeadlessScript::WriteVars() {
  out_ << '[';
  bool first = true;
  for (const VarEntry& entry : state_.varTable) {
    if (!first) out_ << ',';
    first = false;
    out_ << "{\"name\":" << JsonString(entry.name) << ',';
    WriteKindAndText(out_, entry.value);
    out_ << '}';
  }
  out_ << "]\n";
}

void HeadlessScript::WriteTrace() {
  {
    JsonStringWriter writer(out_);
    calc_.trace.ForEachPiece([&writer](std::u16string_view piece) { writer.Append(piece); });
  }
  out_ << '\n';
}

}  // namespace kalvoro
