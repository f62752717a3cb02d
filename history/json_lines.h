// A strict JSON parser (RFC 8259) for one line of a record, calling its
// handler with each value as it comes, texts as views: the line's own
// bytes where they hold no escape, else unescaped into a buffer of the
// parser's, valid until the next text of that kind (key or value). Every
// text must be well-formed UTF-8; one value, then only white space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace history {

// What the handler is called with; each returns false to stop (the
// parse then fails).
class JsonHandler {
 public:
  virtual ~JsonHandler() = default;
  virtual bool Null() = 0;
  virtual bool Bool(bool value) = 0;
  // An integer that fits: its magnitude, and whether it is below zero.
  virtual bool Integer(std::uint64_t magnitude, bool negative) = 0;
  // A number with a fraction or an exponent, or too large for an integer.
  virtual bool Float(double value) = 0;
  virtual bool String(std::string_view text) = 0;
  virtual bool StartObject() = 0;
  virtual bool Key(std::string_view key) = 0;
  virtual bool EndObject() = 0;
  virtual bool StartArray() = 0;
  virtual bool EndArray() = 0;
};

class JsonParser {
 public:
  // Whether the text is one JSON value, each part of it given to handler.
  bool Parse(std::string_view text, JsonHandler& handler);

 private:
  bool Value(JsonHandler& h, int depth);
  bool Text(std::string& scratch, std::string_view* out);
  bool Number(JsonHandler& h);
  void Space();

  const char* p_ = nullptr;
  const char* end_ = nullptr;
  std::string key_, value_;
};

}  // namespace history
