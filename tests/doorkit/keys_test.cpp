// Key decoding from the caller's bytes: sequences whole and split, Enter in
// its forms, unknown sequences, and what a pause does to a pending sequence.
#include "doorkit/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace doorkit {
namespace {

using namespace std::string_literals;
using Keys = std::vector<int>;

// Feeds each piece in its own call and collects the keys.
Keys Decode(KeyDecoder& decoder, const std::vector<std::string>& feeds) {
  for (const std::string& bytes : feeds) decoder.Feed(bytes.data(), bytes.size());
  Keys keys;
  int key = 0;
  while (decoder.Next(&key)) keys.push_back(key);
  return keys;
}

Keys Decode(const std::vector<std::string>& feeds) {
  KeyDecoder decoder;
  return Decode(decoder, feeds);
}

// Every sequence the terminals send for the named keys.
TEST(KeyDecoder, SequencesWholeAndByteByByte) {
  struct Case {
    const char* bytes;
    int key;
  };
  // clang-format off
  const Case cases[] = {
      {"\x1b[A", OD_KEY_UP},     {"\x1b[B", OD_KEY_DOWN},   {"\x1b[C", OD_KEY_RIGHT},
      {"\x1b[D", OD_KEY_LEFT},   {"\x1bOA", OD_KEY_UP},     {"\x1bOB", OD_KEY_DOWN},
      {"\x1bOC", OD_KEY_RIGHT},  {"\x1bOD", OD_KEY_LEFT},   {"\x1b[H", OD_KEY_HOME},
      {"\x1b[1~", OD_KEY_HOME},  {"\x1b[7~", OD_KEY_HOME},  {"\x1bOH", OD_KEY_HOME},
      {"\x1b[F", OD_KEY_END},    {"\x1b[4~", OD_KEY_END},   {"\x1b[8~", OD_KEY_END},
      {"\x1bOF", OD_KEY_END},    {"\x1b[K", OD_KEY_END},    {"\x1b[2~", OD_KEY_INSERT},
      {"\x1b[@", OD_KEY_INSERT}, {"\x1b[3~", OD_KEY_DELETE}, {"\x1b[5~", OD_KEY_PGUP},
      {"\x1b[V", OD_KEY_PGUP},   {"\x1b[6~", OD_KEY_PGDN},  {"\x1b[U", OD_KEY_PGDN},
      {"\x1bOP", OD_KEY_F1},     {"\x1bOQ", OD_KEY_F2},     {"\x1bOR", OD_KEY_F3},
      {"\x1bOS", OD_KEY_F4},     {"\x1b[11~", OD_KEY_F1},   {"\x1b[12~", OD_KEY_F2},
      {"\x1b[13~", OD_KEY_F3},   {"\x1b[14~", OD_KEY_F4},   {"\x1b[15~", OD_KEY_F5},
      {"\x1b[[A", OD_KEY_F1},    {"\x1b[[B", OD_KEY_F2},    {"\x1b[[C", OD_KEY_F3},
      {"\x1b[[D", OD_KEY_F4},    {"\x1b[[E", OD_KEY_F5},    {"\x1b[17~", OD_KEY_F6},
      {"\x1b[18~", OD_KEY_F7},   {"\x1b[19~", OD_KEY_F8},   {"\x1b[20~", OD_KEY_F9},
      {"\x1b[21~", OD_KEY_F10},  {"\x1b[23~", OD_KEY_F11},  {"\x1b[24~", OD_KEY_F12},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes + 1);
    // Surrounded by text, so a leak or a swallowed byte shows.
    EXPECT_EQ(Decode({"a"s + c.bytes + "b"}), (Keys{'a', c.key, 'b'}));
    std::vector<std::string> bytewise;
    for (const char* p = c.bytes; *p != '\0'; ++p) bytewise.emplace_back(1, *p);
    KeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, bytewise), (Keys{c.key}));
    EXPECT_FALSE(decoder.Pending());
  }
}

TEST(KeyDecoder, TextEnterAndEscape) {
  struct Case {
    const char* name;
    std::vector<std::string> feeds;
    Keys keys;
  };
  const Case cases[] = {
      {"text", {"Hi!"}, {'H', 'i', '!'}},
      {"backspaces and high bytes are unsigned", {"\x08\x7f\xe9\x01"}, {8, 127, 0xe9, 1}},
      {"CR", {"\r"}, {13}},
      {"CR LF", {"\r\n"}, {13}},
      {"CR NUL", {"\r\0"s}, {13}},
      {"CR LF across feeds", {"\r", "\n"}, {13}},
      {"CR NUL across feeds", {"\r", "\0"s}, {13}},
      {"lone LF", {"\n"}, {13}},
      {"lone NUL", {"\0"s}, {}},
      {"two CRs", {"\r\r"}, {13, 13}},
      {"CR LF LF", {"\r\n\n"}, {13, 13}},
      {"CR LF NUL", {"\r\n\0"s}, {13}},
      {"LF after a key after CR", {"\rx\n"}, {13, 'x', 13}},
      {"CR LF lines", {"y\r\nn\r\n"}, {'y', 13, 'n', 13}},
      // ESC before a byte that cannot start a sequence is the Escape key.
      {"ESC letter", {"\x1bx"}, {27, 'x'}},
      {"ESC ESC sequence", {"\x1b\x1b[A"}, {27, OD_KEY_UP}},
      {"ESC CR LF", {"\x1b\r\n"}, {27, 13}},
      {"ESC [ CR", {"\x1b[", "\r"}, {27, '[', 13}},
      {"broken CSI dropped", {"\x1b[12\rz"}, {13, 'z'}},
      // Unknown complete sequences vanish whole.
      {"unknown tilde", {"\x1b[99~x"}, {'x'}},
      {"ctrl-arrow", {"\x1b[1;5Ax"}, {'x'}},
      {"private mode", {"\x1b[?25hx"}, {'x'}},
      {"unknown SS3", {"\x1bOZx"}, {'x'}},
      {"unknown console key", {"\x1b[[Zx"}, {'x'}},
      {"unknown split", {"\x1b[9", "9;1", "~x"}, {'x'}},
      {"overlong", {"\x1b[" + std::string(40, '1') + "~z"}, {'z'}},
      {"overlong split", {"\x1b[" + std::string(20, '2'), std::string(20, '3'), ";4Hz"}, {'z'}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.feeds), c.keys) << c.name;
  }
}

TEST(KeyDecoder, PendingUntilCompleteOrFlushed) {
  struct Case {
    const char* bytes;
    Keys after_flush;
  };
  // Escape and its introducer are what a person typed; a longer cut-off
  // sequence came from a terminal and is dropped.
  // clang-format off
  const Case cases[] = {
      {"\x1b", {27}},
      {"\x1b[", {27, '['}},
      {"\x1bO", {27, 'O'}},
      {"\x1b[1", {}},
      {"\x1b[[", {}},
      {"\x1b[" "123456789012345678901234", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes + 1);
    KeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, {c.bytes}), Keys{});
    EXPECT_TRUE(decoder.Pending());
    decoder.Flush();
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(Decode(decoder, {}), c.after_flush);
    // What follows is decoded afresh.
    EXPECT_EQ(Decode(decoder, {"A"}), Keys{'A'});
  }
}

// A UTF-8 caller's letters become their CP437 bytes, also split over
// reads; a character CP437 lacks, a broken sequence and a stray byte give
// no key and take nothing with them. Without UTF-8 the bytes are keys.
TEST(KeyDecoder, Utf8LettersBecomeCp437Bytes) {
  struct Case {
    const char* what;
    std::vector<std::string> feeds;
    Keys keys;
  };
  const Case cases[] = {
      {"café", {"caf\xc3\xa9"}, {'c', 'a', 'f', 0x82}},
      {"split over reads", {"\xc3", "\xbc", "\xe2\x94", "\x80"}, {0x81, 0xc4}},  // ü and a line
      {"the euro sign and a smiley: none",
       {"a\xe2\x82\xac\xf0\x9f\x98\x80"
        "b"},
       {'a', 'b'}},
      {"a suit sign is no control key", {"\xe2\x99\xa5x"}, {'x'}},
      {"a broken character, a stray byte", {"\xc3x\xa9y\xff"}, {'x', 'y'}},
      {"after an escape sequence", {"\x1b[A\xc3\xa9\r"}, {OD_KEY_UP, 0x82, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDecoder decoder;
    decoder.SetUtf8(true);
    EXPECT_EQ(Decode(decoder, c.feeds), c.keys);
  }
  EXPECT_EQ(Decode({"caf\x82"}), (Keys{'c', 'a', 'f', 0x82}));
}

TEST(KeyDecoder, ClearForgetsKeysSequenceAndCr) {
  KeyDecoder decoder;
  decoder.Feed("ab\r\x1b[", 5);
  decoder.Clear();
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(Decode(decoder, {"A"}), Keys{'A'});

  decoder.Feed("\r", 1);
  decoder.Clear();
  EXPECT_EQ(Decode(decoder, {"\n"}), Keys{13});
}

}  // namespace
}  // namespace doorkit
