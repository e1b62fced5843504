// Paths as the settings file's policy takes them apart: names separated by "/", and on Windows by
// "\" too. Messages show a path as the front end gave it.
#pragma once

#include <string>

namespace kalvoro {

// The folder that holds `path`: "." for a bare name, "/" for a name at the root.
std::string FolderOf(const std::string& path);
// The last name in `path`.
std::string NameOf(const std::string& path);
// `name` inside `folder`.
std::string PathIn(const std::string& folder, const std::string& name);
// Where a link's text leads: an absolute text as it is, a relative one from the link's folder.
std::string LinkTarget(const std::string& link, const std::string& text);

}  // namespace kalvoro
