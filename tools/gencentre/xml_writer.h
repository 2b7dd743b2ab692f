/*
 * Builds XML text in a string buffer and writes it to the stream in blocks of about a megabyte.
 * The buffer is flushed once it reaches that size after raw text, a closing tag or a self-closed
 * element. finish() sends whatever remains and must be called last. An element with attributes is
 * made with start, then attr calls, then end or endStart; open makes one without attributes. close
 * balances open and endStart. A depth counter drives two-space indentation when oneLine is false.
 */
#pragma once
// The generator's output: elements streamed into a large buffer, written
// out as it fills.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace tvi::gen {

class XmlWriter {
 public:
  XmlWriter(std::ostream& out, bool oneLine) : out_(out), oneLine_(oneLine) { buf_.reserve(kChunk + 4096); }

  void raw(std::string_view s) {
    buf_.append(s);
    flushIfFull();
  }
  void open(const char* name) {
    lineStart();
    buf_ += '<';
    buf_ += name;
    buf_ += '>';
    ++depth_;
  }
  void close(const char* name) {
    --depth_;
    lineStart();
    buf_ += "</";
    buf_ += name;
    buf_ += '>';
    flushIfFull();
  }
  void start(const char* name) {
    lineStart();
    buf_ += '<';
    buf_ += name;
  }
  // Only &, <, > and the double quote are escaped; every other byte passes through unchanged.
  void attr(const char* name, std::string_view value) {
    buf_ += ' ';
    buf_ += name;
    buf_ += "=\"";
    for (char c : value) {
      switch (c) {
        case '&': buf_ += "&amp;"; break;
        case '<': buf_ += "&lt;"; break;
        case '>': buf_ += "&gt;"; break;
        case '"': buf_ += "&quot;"; break;
        default: buf_ += c;
      }
    }
    buf_ += '"';
  }
  void attr(const char* name, std::uint64_t value) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    attr(name, std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
  }
  void end() {
    buf_ += "/>";
    flushIfFull();
  }
  // Ends the start tag of an element whose children follow.
  void endStart() {
    buf_ += '>';
    ++depth_;
  }
  void finish() {
    if (!oneLine_) buf_ += '\n';
    flush();
    out_.flush();
  }
  // Counts bytes already flushed plus those still buffered, so it is exact at any point.
  std::uint64_t bytes() const { return written_ + buf_.size(); }

 private:
  static constexpr std::size_t kChunk = 1 << 20;

  // The first tag gets no leading newline. Every later tag starts a new line, indented two spaces
  // per open level.
  void lineStart() {
    if (oneLine_ || !started_) {
      started_ = true;
      return;
    }
    buf_ += '\n';
    buf_.append(static_cast<std::size_t>(depth_ > 0 ? depth_ : 0) * 2, ' ');
  }
  void flushIfFull() {
    if (buf_.size() >= kChunk) flush();
  }
  void flush() {
    out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    written_ += buf_.size();
    buf_.clear();
  }

  std::ostream& out_;
  std::string buf_;
  bool oneLine_;
  bool started_ = false;
  int depth_ = 0;
  std::uint64_t written_ = 0;
};

}  // namespace tvi::gen
