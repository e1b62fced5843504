// What the evaluator may ask of the variable table: one name's value. The table lives in the layer
// above; the evaluator sees no more of it than this.
#pragma once

#include <string_view>

#include "calc/value.h"

namespace kalvoro {

class VariableReader {
 public:
  // A copy of the named value; the Integer 0 for an unknown name; Null for a bad character.
  virtual Value LookupVariable(std::u16string_view name) const = 0;

 protected:
  VariableReader() = default;
  VariableReader(const VariableReader&) = default;
  VariableReader& operator=(const VariableReader&) = default;
  ~VariableReader() = default;
};

}  // namespace kalvoro
