// The content digest that tells one league archive from another whatever
// its name: SHA-256, written as 64 lower-case hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

// The digest of the bytes.
std::string Sha256Hex(std::string_view bytes);
// The digest of a file's bytes; false when it cannot be read.
bool FileDigest(const std::string& path, std::string* digest);
