#include "storage/fitting_name.h"

#include <cstdint>

namespace kalvoro {
namespace {

constexpr std::size_t kHashDigits = 16;

// FNV-1a: the same on every platform and in every run, unlike std::hash.
std::uint64_t HashOf(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string FittingStem(const std::string& name, std::size_t suffixBytes, std::size_t maxName) {
  if (name.size() + suffixBytes <= maxName) return name;
  std::string hash(1, '~');
  const std::uint64_t value = HashOf(name);
  for (std::size_t digit = kHashDigits; digit-- > 0;) {
    hash.push_back("0123456789abcdef"[(value >> (digit * 4)) & 0xF]);
  }
  const std::size_t room =
      maxName > suffixBytes + hash.size() ? maxName - suffixBytes - hash.size() : 0;
  std::size_t cut = room < name.size() ? room : name.size();
  // A UTF-8 character is kept whole or left out, so that the name stays valid text.
  while (cut > 0 && cut < name.size() && IsContinuationByte(name[cut]))
    --cut;
  return name.substr(0, cut) + hash;
}

}  // namespace kalvoro
