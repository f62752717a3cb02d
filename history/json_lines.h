// A strict JSON parser (RFC 8259) for one line of a record, calling its
// handler with each value as it comes, texts as views: the line's own
// bytes where they hold no escape, else unescaped into a buffer of the
// parser's, valid until the next text of that kind (key or value). Every
// text must be well-formed UTF-8; one value, then only white space.
#pragma once

#include <cstdint>
#include <cstring>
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

// H: a JsonHandler, best of a final class, whose calls are then made
// straight.
class JsonParser {
 public:
  // Whether the text is one JSON value, each part of it given to handler.
  template <typename H>
  bool Parse(std::string_view text, H& handler) {
    p_ = text.data();
    end_ = text.data() + text.size();
    Space();
    if (!Value(handler, 0)) return false;
    Space();
    return p_ == end_;
  }

 private:
  // Deeper than any record; the handler refuses far less deep.
  static constexpr int kDeepest = 64;
  enum NumberKind { kNoNumber, kInteger, kNegative, kFloat };

  template <typename H>
  bool Value(H& h, int depth);
  bool Text(std::string& scratch, std::string_view* out);
  NumberKind ScanNumber(std::uint64_t* magnitude, double* value);
  void Space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  const char* p_ = nullptr;
  const char* end_ = nullptr;
  std::string key_, value_;
};

template <typename H>
bool JsonParser::Value(H& h, int depth) {
  if (p_ >= end_) return false;
  switch (*p_) {
    case '{': {
      if (depth >= kDeepest || !h.StartObject()) return false;
      ++p_;
      Space();
      if (p_ < end_ && *p_ == '}') {
        ++p_;
        return h.EndObject();
      }
      for (;;) {
        if (p_ >= end_ || *p_ != '"') return false;
        std::string_view key;
        if (!Text(key_, &key) || !h.Key(key)) return false;
        Space();
        if (p_ >= end_ || *p_ != ':') return false;
        ++p_;
        Space();
        if (!Value(h, depth + 1)) return false;
        Space();
        if (p_ >= end_) return false;
        if (*p_ == ',') {
          ++p_;
          Space();
          continue;
        }
        if (*p_ != '}') return false;
        ++p_;
        return h.EndObject();
      }
    }
    case '[': {
      if (depth >= kDeepest || !h.StartArray()) return false;
      ++p_;
      Space();
      if (p_ < end_ && *p_ == ']') {
        ++p_;
        return h.EndArray();
      }
      for (;;) {
        if (!Value(h, depth + 1)) return false;
        Space();
        if (p_ >= end_) return false;
        if (*p_ == ',') {
          ++p_;
          Space();
          continue;
        }
        if (*p_ != ']') return false;
        ++p_;
        return h.EndArray();
      }
    }
    case '"': {
      std::string_view text;
      return Text(value_, &text) && h.String(text);
    }
    case 't':
      if (end_ - p_ < 4 || std::memcmp(p_, "true", 4) != 0) return false;
      p_ += 4;
      return h.Bool(true);
    case 'f':
      if (end_ - p_ < 5 || std::memcmp(p_, "false", 5) != 0) return false;
      p_ += 5;
      return h.Bool(false);
    case 'n':
      if (end_ - p_ < 4 || std::memcmp(p_, "null", 4) != 0) return false;
      p_ += 4;
      return h.Null();
    default: {
      std::uint64_t magnitude = 0;
      double value = 0;
      switch (ScanNumber(&magnitude, &value)) {
        case kInteger:
          return h.Integer(magnitude, false);
        case kNegative:
          return h.Integer(magnitude, true);
        case kFloat:
          return h.Float(value);
        case kNoNumber:
          break;
      }
      return false;
    }
  }
}

}  // namespace history
