// FidoNet addresses in their text form, zone:net/node.point. Addresses come
// from INTERBBS.CFG and from other BBSs' packets, so the text is taken only
// when it is an address as a whole: a number too large for its field, a sign,
// stray characters or a missing part give no address at all rather than a
// different node's.
#include <cctype>
#include <string_view>

#include "league/netmail.h"

namespace {

// Reads one decimal number of at most 65535 at *at; false when there is none
// or it is too large.
bool TakeNumber(std::string_view text, size_t* at, uint16_t* value) {
  size_t i = *at;
  uint32_t number = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    number = number * 10 + static_cast<uint32_t>(text[i] - '0');
    if (number > 0xFFFF) return false;
    ++i;
  }
  if (i == *at) return false;
  *value = static_cast<uint16_t>(number);
  *at = i;
  return true;
}

bool TakeChar(std::string_view text, size_t* at, char c) {
  if (*at >= text.size() || text[*at] != c) return false;
  ++*at;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A FidoNet domain after '@': letters, digits and - _ . only.
bool IsDomain(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

// The address forms, without blanks: [zone:]net/node[.point][@domain].
bool Parse(std::string_view text, NetAddress* out) {
  NetAddress address;
  size_t at = 0;
  uint16_t first = 0;
  if (!TakeNumber(text, &at, &first)) return false;
  if (TakeChar(text, &at, ':')) {
    address.zone = first;
    if (!TakeNumber(text, &at, &address.net)) return false;
  } else {
    address.net = first;
  }
  if (!TakeChar(text, &at, '/') || !TakeNumber(text, &at, &address.node)) return false;
  if (TakeChar(text, &at, '.') && !TakeNumber(text, &at, &address.point)) return false;
  if (at < text.size() && !(text[at] == '@' && IsDomain(text.substr(at + 1)))) return false;
  *out = address;
  return true;
}

}  // namespace

bool ParseNetAddress(const std::string& text, NetAddress* address) {
  std::string_view view = text;
  while (!view.empty() && IsBlank(view.front())) view.remove_prefix(1);
  while (!view.empty() && IsBlank(view.back())) view.remove_suffix(1);
  *address = NetAddress{};
  return Parse(view, address);
}
