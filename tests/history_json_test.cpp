// The record reader's JSON parser: strict (RFC 8259, well-formed UTF-8)
// wherever in a text the fault lies, a long plain run before it or not,
// and every value given as it was written.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "history/json_lines.h"

namespace {

// What the parser gave, one word a value: "s:text", "k:key", "i:12",
// "-i:12", "f:1.5", "n", "t", "f", "{", "}", "[", "]".
class Trace final : public history::JsonHandler {
 public:
  bool Null() override { return Put("n"); }
  bool Bool(bool value) override { return Put(value ? "t" : "f"); }
  bool Integer(std::uint64_t magnitude, bool negative) override {
    return Put((negative ? "-i:" : "i:") + std::to_string(magnitude));
  }
  bool Float(double value) override {
    char b[32];
    std::snprintf(b, sizeof b, "f:%g", value);
    return Put(b);
  }
  bool String(std::string_view text) override { return Put("s:" + std::string(text)); }
  bool StartObject() override { return Put("{"); }
  bool Key(std::string_view key) override { return Put("k:" + std::string(key)); }
  bool EndObject() override { return Put("}"); }
  bool StartArray() override { return Put("["); }
  bool EndArray() override { return Put("]"); }
  std::string words;

 private:
  bool Put(const std::string& word) {
    if (!words.empty()) words += ' ';
    words += word;
    return true;
  }
};

// The words of the text, or "refused".
std::string Parsed(std::string_view text) {
  history::JsonParser parser;
  Trace trace;
  return parser.Parse(text, trace) ? trace.words : "refused";
}

// A string's body after a plain run of any length (across the words the
// parser reads at once, and at the end of the line), in a value and in a
// key: refused wherever its fault lies, else unescaped.
TEST(HistoryJson, EachStringIsCheckedWhereverItsFaultLies) {
  const struct {
    const char* what;
    std::string body;       // as written between the quotes
    const char* unescaped;  // null: refused
  } cases[] = {
      {"plain", "abc", "abc"},
      {"two-byte character", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"three-byte character", "\xe2\x82\xac", "\xe2\x82\xac"},
      {"four-byte character", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"escapes", "a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t", "a\"b\\c/d\b\f\n\r\t"},
      {"an escaped character", "\\u00e9\\u20AC", "\xc3\xa9\xe2\x82\xac"},
      {"a surrogate pair", "\\ud83d\\ude00", "\xf0\x9f\x98\x80"},
      {"an escape, then beyond ASCII", "\\n\xc3\xa9x", "\n\xc3\xa9x"},
      {"a control character", std::string("a\x01z"), nullptr},
      {"a tab as it is", "a\tz", nullptr},
      {"a line feed as it is", "a\nz", nullptr},
      {"a byte of DEL is ASCII", "a\x7fz", "a\x7fz"},
      {"a lone continuation byte", "a\x80z", nullptr},
      {"an overlong form", "\xc0\xaf", nullptr},
      {"an overlong three-byte form", "\xe0\x80\xaf", nullptr},
      {"a surrogate in UTF-8", "\xed\xa0\x80", nullptr},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", nullptr},
      {"a byte no character begins with", "\xff", nullptr},
      {"a character cut short", "\xe2\x82", nullptr},
      {"a character cut by the quote", "\xe2\x82\"x", nullptr},
      {"a low surrogate alone", "\\udc00", nullptr},
      {"a high surrogate alone", "\\ud83dx", nullptr},
      {"a high surrogate before no low one", "\\ud83d\\u0041", nullptr},
      {"a short escape", "\\u12", nullptr},
      {"an escape that is none", "\\x", nullptr},
      {"a control character after an escape", "\\n\x1f", nullptr},
      {"a bad byte after an escape", "\\n\xc3(", nullptr},
  };
  for (const auto& c : cases) {
    for (std::size_t run : {0, 1, 7, 8, 9, 15, 16, 17, 31, 40}) {
      SCOPED_TRACE(std::string(c.what) + " after " + std::to_string(run) + " plain bytes");
      const std::string body = std::string(run, 'p') + c.body;
      const std::string want = c.unescaped ? std::string(run, 'p') + c.unescaped : "";
      EXPECT_EQ(Parsed("{\"k\":\"" + body + "\"}"), c.unescaped ? "{ k:k s:" + want + " }" : "refused");
      EXPECT_EQ(Parsed("{\"" + body + "\":1}"), c.unescaped ? "{ k:" + want + " i:1 }" : "refused");
      EXPECT_EQ(Parsed("\"" + body + "\""), c.unescaped ? "s:" + want : "refused");
      EXPECT_EQ(Parsed("\"" + body), "refused") << "no closing quote";
      // With more of the line after it than the parser reads at once.
      const std::string more(20, 'm');
      EXPECT_EQ(Parsed("[\"" + body + "\",\"" + more + "\"]"),
                c.unescaped ? "[ s:" + want + " s:" + more + " ]" : "refused");
    }
  }
  // Texts with escapes stay as they were while the parse goes on.
  EXPECT_EQ(Parsed("[\"a\\n\",{\"b\\t\":\"c\\\\\"},\"" + std::string(40, 'd') + "\\\"\"]"),
            "[ s:a\n { k:b\t s:c\\ } s:" + std::string(40, 'd') + "\" ]");
}

TEST(HistoryJson, NumbersAndTheRestAreStrict) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"0", "i:0"},
      {"-0", "-i:0"},
      {"1234567890123456789", "i:1234567890123456789"},
      {"18446744073709551615", "i:18446744073709551615"},
      {"18446744073709551616", "f:1.84467e+19"},
      {"-9223372036854775808", "-i:9223372036854775808"},
      {"-9223372036854775809", "f:-9.22337e+18"},
      {"1.5", "f:1.5"},
      {"-2.5e3", "f:-2500"},
      {"1E-2", "f:0.01"},
      {"01", "refused"},
      {"1.", "refused"},
      {".5", "refused"},
      {"1e", "refused"},
      {"1e+", "refused"},
      {"-", "refused"},
      {"+1", "refused"},
      {"0x10", "refused"},
      {" \t\r\n{ \"a\" : [ 1 , true , false , null ] } \r\n", "{ k:a [ i:1 t f n ] }"},
      {"{}", "{ }"},
      {"[]", "[ ]"},
      {"", "refused"},
      {"{", "refused"},
      {"[1,]", "refused"},
      {"{\"a\":1,}", "refused"},
      {"{\"a\" 1}", "refused"},
      {"{1:2}", "refused"},
      {"{} {}", "refused"},
      {"tru", "refused"},
      {"nul", "refused"},
      {"True", "refused"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parsed(c.text), c.words) << c.text;
    // With more of the line after it than the parser reads at once.
    const std::string more = ",\"" + std::string(20, 'm') + "\"]";
    EXPECT_EQ(Parsed("[" + std::string(c.text) + more),
              c.words == std::string("refused")
                  ? c.words
                  : "[ " + std::string(c.words) + " s:" + std::string(20, 'm') + " ]")
        << c.text;
  }
  // Integers of every length, by themselves and before more of the line.
  const std::string digits = "12345678901234567890";
  for (std::size_t n = 1; n <= 19; ++n) {
    const std::string v = digits.substr(0, n);
    EXPECT_EQ(Parsed(v), "i:" + v);
    EXPECT_EQ(Parsed("[" + v + ",\"" + std::string(20, 'm') + "\"]"),
              "[ i:" + v + " s:" + std::string(20, 'm') + " ]");
    EXPECT_EQ(Parsed("[-" + v + "." + v + "e1,\"" + std::string(20, 'm') + "\"]").substr(0, 5), "[ f:-");
    EXPECT_EQ(Parsed("[" + v + "\x80" + std::string(20, '1') + "]"), "refused");
  }
  // As deep as 64 containers, no deeper.
  EXPECT_NE(Parsed(std::string(64, '[') + std::string(64, ']')), "refused");
  EXPECT_EQ(Parsed(std::string(65, '[') + std::string(65, ']')), "refused");
}

}  // namespace
