// Names of the files a save puts beside the settings file, made to fit the folder's limit on a
// name however long the settings file's own name is.
#pragma once

#include <cstddef>
#include <string>

namespace kalvoro {

// The start of a name beside the file named `name`, to which a suffix of at most `suffixBytes`
// bytes is added: `name` itself when both fit in `maxName` bytes; else as much of `name` as fits,
// cut between characters, then "~" and a hash of the whole of `name`, so that the files of two
// long names that start alike still get names of their own. Every process makes the same one.
std::string FittingStem(const std::string& name, std::size_t suffixBytes, std::size_t maxName);

}  // namespace kalvoro
