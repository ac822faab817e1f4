// Letter case of names and keywords. DOS file names, the archivers' options,
// settings keywords and league addresses are all compared without regard to
// case; every layer up-cases them with this one helper (CP437 bytes above
// 127 are left as they are).
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace platform {

// "zep_bj.cfg" -> "ZEP_BJ.CFG".
inline std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace platform
