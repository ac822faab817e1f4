// The parser under the virtual screen, the UTF-8 translation and the art
// library: fed the input in pieces whose sizes the input gives, it must
// report the same events as when fed all at once, every text run must lie
// inside the bytes of its call, and the translation must not depend on the
// pieces either.
#include <string>

#include "doorkit/ansi_parser.h"
#include "doorkit/cp437.h"
#include "fuzz_support.h"

namespace {

// Every event as a few bytes; text runs cut only by a piece's end are joined.
class Recorder : public doorkit::AnsiEvents {
 public:
  void Feed(doorkit::AnsiParser& parser, std::string_view bytes, bool avatar) {
    fed_ = bytes;
    parser.Feed(bytes, avatar, *this);
  }
  void Text(std::string_view glyphs) override {
    FUZZ_CHECK(!glyphs.empty());
    FUZZ_CHECK(glyphs.data() >= fed_.data() && glyphs.data() + glyphs.size() <= fed_.data() + fed_.size());
    if (!in_text_) log_ += 'T';
    log_.append(glyphs);
    in_text_ = true;
  }
  void Control(uint8_t byte) override { Add({'C', static_cast<char>(byte)}); }
  void Csi(const doorkit::CsiSequence& csi) override {
    FUZZ_CHECK(csi.param_count >= 1 && csi.param_count <= doorkit::CsiSequence::kMaxParams);
    std::string event = {'S', csi.final_byte, csi.private_marker, static_cast<char>(csi.malformed),
                         static_cast<char>(csi.overlong)};
    for (int i = 0; i < csi.param_count; ++i) {
      FUZZ_CHECK(csi.params[i] >= -1 && csi.params[i] <= doorkit::CsiSequence::kMaxParamValue);
      event += std::to_string(csi.params[i]) + ";";
    }
    Add(event);
  }
  void Escape(uint8_t byte) override { Add({'E', static_cast<char>(byte)}); }
  void Avatar(const doorkit::AvatarCommand& c) override {
    Add({'A', static_cast<char>(c.command), static_cast<char>(c.args[0]), static_cast<char>(c.args[1])});
  }
  void Repeat(uint8_t glyph, int count) override { Add({'R', static_cast<char>(glyph), static_cast<char>(count)}); }

  std::string log_;

 private:
  void Add(const std::string& event) {
    log_ += event;
    in_text_ = false;
  }
  std::string_view fed_;
  bool in_text_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const bool avatar = input.Byte() & 1;
  const std::string cuts = input.Bytes(input.Byte() % 16);
  const std::string bytes = input.Rest();

  doorkit::AnsiParser whole_parser;
  Recorder whole;
  whole.Feed(whole_parser, bytes, avatar);

  doorkit::AnsiParser pieces_parser;
  Recorder pieces;
  doorkit::Utf8Translator translator;
  std::string translated;
  size_t at = 0;
  for (size_t i = 0; at < bytes.size(); ++i) {
    const size_t piece = i < cuts.size() ? 1 + static_cast<uint8_t>(cuts[i]) % 8 : bytes.size() - at;
    const std::string_view part = std::string_view(bytes).substr(at, piece);
    pieces.Feed(pieces_parser, part, avatar);
    translated += translator.Translate(part);
    at += part.size();
  }
  FUZZ_CHECK(whole.log_ == pieces.log_);
  FUZZ_CHECK(translated == doorkit::Cp437ToUtf8(bytes));

  // Where an escape sequence starts, it ends inside the text.
  const size_t escape = bytes.find('\x1b');
  if (escape != std::string::npos) {
    const size_t length = doorkit::EscapeSequenceLength(std::string_view(bytes).substr(escape));
    FUZZ_CHECK(length >= 1 && length <= bytes.size() - escape);
  }
  return 0;
}
