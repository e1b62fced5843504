/*
 * Splits and joins paths as text alone, without asking the file system; on Windows both slashes
 * separate, elsewhere only the forward one.
 */
#include "storage/file_path.h"

#include <string_view>

namespace kalvoro {
namespace {

#if defined(_WIN32)
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

bool IsSeparator(char c) {
  return std::string_view(kSeparators).find(c) != std::string_view::npos;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(kSeparators);
  if (slash == std::string::npos) return ".";
  // The root keeps its slash: "/a" gives "/", not an empty folder.
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(kSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PathIn(const std::string& folder, const std::string& name) {
  if (!folder.empty() && IsSeparator(folder.back())) return folder + name;
  return folder + '/' + name;
}

std::string LinkTarget(const std::string& link, const std::string& text) {
  if (!text.empty() && IsSeparator(text.front())) return text;
  // A relative target counts from the link's own folder: link "/a/b" with text "c" gives "/a/c",
  // and a bare link name leaves the text unchanged.
  const std::size_t slash = link.find_last_of(kSeparators);
  return (slash == std::string::npos ? std::string() : link.substr(0, slash + 1)) + text;
}

}  // namespace kalvoro
