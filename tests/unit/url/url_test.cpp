// The URL parser against the web-platform-tests URL data, plus the cases that data does not
// reach: how this parser reads bytes that are not UTF-8, and regressions found by fuzzing.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "url/url.hpp"

namespace velmor::url {
namespace {

// --- A small JSON reader, enough for the test data: an array of strings and of objects
// whose values are strings, null or booleans (nested arrays and objects are skipped). Its
// strings keep embedded NUL characters, which the data uses.

struct JsonObject {
  std::map<std::string, std::optional<std::string>> strings;  // nullopt for null
  std::map<std::string, bool> booleans;
};
using JsonItem = std::variant<std::string, JsonObject>;

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  std::vector<JsonItem> read_top_array() {
    std::vector<JsonItem> items;
    expect('[');
    while (true) {
      skip_space();
      if (peek() == ']') break;
      if (peek() == '"') {
        items.emplace_back(read_string());
      } else {
        items.emplace_back(read_object());
      }
      skip_space();
      if (peek() == ',') ++pos_;
    }
    return items;
  }

  bool ok() const { return ok_; }

 private:
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }
  void expect(char c) {
    skip_space();
    if (peek() != c) {
      ok_ = false;
      pos_ = text_.size();
      return;
    }
    ++pos_;
  }

  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::uint32_t read_hex4() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4 && pos_ < text_.size(); ++i, ++pos_) {
      const char c = text_[pos_];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<std::uint32_t>(c - '0');
      if (c >= 'a' && c <= 'f') value |= static_cast<std::uint32_t>(c - 'a' + 10);
      if (c >= 'A' && c <= 'F') value |= static_cast<std::uint32_t>(c - 'A' + 10);
    }
    return value;
  }

  // Lone surrogates become U+FFFD, as a browser's conversion to a scalar-value string does.
  std::string read_string() {
    expect('"');
    std::string out;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      const char c = text_[pos_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      const char e = text_[pos_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          std::uint32_t cp = read_hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            const std::size_t save = pos_;
            pos_ += 2;
            const std::uint32_t low = read_hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              pos_ = save;
            }
          }
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
          append_utf8(out, cp);
          break;
        }
        default:
          out += e;  // \" \\ \/
      }
    }
    ++pos_;
    return out;
  }

  void skip_value() {
    skip_space();
    const char c = peek();
    if (c == '"') {
      read_string();
    } else if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++pos_;
      while (true) {
        skip_space();
        if (peek() == close || pos_ >= text_.size()) break;
        if (c == '{') {
          read_string();
          expect(':');
        }
        skip_value();
        skip_space();
        if (peek() == ',') ++pos_;
      }
      ++pos_;
    } else {
      while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' &&
             text_[pos_] != ']') {
        ++pos_;
      }
    }
  }

  JsonObject read_object() {
    JsonObject object;
    expect('{');
    while (ok_) {
      skip_space();
      if (peek() == '}') break;
      const std::string key = read_string();
      expect(':');
      skip_space();
      if (peek() == '"') {
        object.strings[key] = read_string();
      } else if (text_.substr(pos_, 4) == "null") {
        object.strings[key] = std::nullopt;
        pos_ += 4;
      } else if (text_.substr(pos_, 4) == "true") {
        object.booleans[key] = true;
        pos_ += 4;
      } else if (text_.substr(pos_, 5) == "false") {
        object.booleans[key] = false;
        pos_ += 5;
      } else {
        skip_value();
      }
      skip_space();
      if (peek() == ',') ++pos_;
    }
    ++pos_;
    return object;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

std::string visible(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Every case of the data: a failure must fail, any other input must give the expected href
// and every expected component.
TEST(UrlParser, PassesWebPlatformTestsData) {
  std::ifstream file(VELMOR_TESTDATA "/wpt-url/urltestdata.json", std::ios::binary);
  ASSERT_TRUE(file) << "cannot read the URL test data";
  std::stringstream contents;
  contents << file.rdbuf();
  const std::string text = contents.str();
  JsonReader reader(text);
  const std::vector<JsonItem> items = reader.read_top_array();
  ASSERT_TRUE(reader.ok());

  int cases = 0;
  int passed = 0;
  for (const JsonItem& item : items) {
    const auto* test = std::get_if<JsonObject>(&item);
    if (test == nullptr) continue;  // a comment
    ++cases;
    const std::string input = test->strings.at("input").value_or("");
    const std::optional<std::string> base_text = test->strings.at("base");
    const bool must_fail = test->booleans.contains("failure");
    const std::string where = "input " + visible(input) + " base " +
                              (base_text ? visible(*base_text) : std::string("null"));

    std::optional<Url> base;
    if (base_text) {
      base = parse(*base_text);
      if (!base) {
        EXPECT_TRUE(must_fail) << where << ": the base does not parse";
        passed += must_fail ? 1 : 0;
        continue;
      }
    }
    const std::optional<Url> url = parse(input, base ? &*base : nullptr);
    if (must_fail) {
      EXPECT_FALSE(url) << where << ": must fail, got " << visible(url->href());
      passed += url ? 0 : 1;
      continue;
    }
    if (!url) {
      ADD_FAILURE() << where << ": fails, expected " << visible(*test->strings.at("href"));
      continue;
    }
    const std::pair<const char*, std::string> got[] = {
        {"href", std::string(url->href())},
        {"protocol", url->protocol()},
        {"username", std::string(url->username())},
        {"password", std::string(url->password())},
        {"host", url->host()},
        {"hostname", std::string(url->hostname())},
        {"port", std::string(url->port())},
        {"pathname", url->pathname()},
        {"search", url->search()},
        {"hash", url->hash()},
        {"origin", url->origin()},
    };
    bool all = true;
    for (const auto& [name, value] : got) {
      const auto expected = test->strings.find(name);
      if (expected == test->strings.end()) continue;  // origin is not always given
      if (value != expected->second.value_or("")) {
        ADD_FAILURE() << where << ": " << name << " is " << visible(value) << ", expected "
                      << visible(expected->second.value_or(""));
        all = false;
      }
    }
    passed += all ? 1 : 0;
  }
  EXPECT_GT(cases, 800);
  std::cout << passed << " of " << cases << " URL test data cases pass\n";
  EXPECT_EQ(passed, cases);
}

// Input that is not well-formed UTF-8 reads as the Encoding Standard's decoder reads it,
// one U+FFFD per ill-formed sequence, before any state sees it. The data above is all
// well-formed, so these cases are this parser's own.
TEST(UrlParser, ReadsIllFormedUtf8AsReplacementCharacters) {
  struct Case {
    std::string_view input;
    std::optional<std::string_view> href;  // nullopt: must fail
  };
  const Case cases[] = {
      {"https://h/\xFF", "https://h/%EF%BF%BD"},
      {"https://h/\xC3", "https://h/%EF%BF%BD"},                 // truncated at the end
      {"https://h/\xE2\x82?q", "https://h/%EF%BF%BD?q"},         // truncated before ASCII
      {"https://h/\xED\xA0\x80", "https://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // a surrogate
      {"https://h/\xC3\t\xA9", "https://h/%EF%BF%BD%EF%BF%BD"},  // tab splits the sequence
      {"https://h/\xC3\xA9", "https://h/%C3%A9"},
      {"sc://\xFF/", "sc://%EF%BF%BD/"},  // an opaque host keeps it, encoded
      {"https://\xFF/", std::nullopt},     // a domain refuses U+FFFD
      {"https://%FF/", std::nullopt},      // also when it comes from percent-decoding
  };
  for (const Case& c : cases) {
    const auto url = parse(c.input);
    if (!c.href) {
      EXPECT_FALSE(url) << visible(c.input);
      continue;
    }
    ASSERT_TRUE(url) << visible(c.input);
    EXPECT_EQ(url->href(), *c.href) << visible(c.input);
  }
}

// The getters that the data does not check directly, and the components a relative URL
// takes from its base.
TEST(UrlParser, ExposesComponentsOfTheSerialization) {
  const auto base = parse("https://user:pw@example.com:8443/a/b?q#f");
  ASSERT_TRUE(base);
  EXPECT_EQ(base->scheme(), "https");
  EXPECT_EQ(base->hostname(), "example.com");
  EXPECT_EQ(base->host(), "example.com:8443");
  EXPECT_EQ(base->port(), "8443");
  EXPECT_TRUE(base->has_host());
  EXPECT_EQ(base->origin(), "https://example.com:8443");

  const auto relative = parse("../c?r", &*base);
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->href(), "https://user:pw@example.com:8443/c?r");
  EXPECT_EQ(relative->username(), "user");
  EXPECT_EQ(relative->password(), "pw");

  const auto file = parse("file:///C:/x");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->has_host());
  EXPECT_EQ(file->hostname(), "");

  const auto opaque = parse("mailto:someone@example.com");
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(opaque->has_host());
  EXPECT_TRUE(opaque->has_opaque_path());

  // A base whose serialization carries "/." keeps it out of the path it lends.
  const auto dotted = parse("sc:/.//p/q");
  ASSERT_TRUE(dotted);
  EXPECT_EQ(dotted->pathname(), "//p/q");
  const auto from_dotted = parse("r", &*dotted);
  ASSERT_TRUE(from_dotted);
  EXPECT_EQ(from_dotted->href(), "sc:/.//p/r");
  const auto undotted = parse("/x", &*dotted);
  ASSERT_TRUE(undotted);
  EXPECT_EQ(undotted->href(), "sc:/x");
}

}  // namespace
}  // namespace velmor::url
