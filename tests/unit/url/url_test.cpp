// The URL parser against the web-platform-tests URL data, plus the cases that data does not
// reach: how this parser reads bytes that are not UTF-8, and the getters' views of the href.
#include "url/url.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "tests/unit/url/datos_wpt.hpp"

namespace velmor::url {
namespace {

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
  const auto casos = prueba::leer_casos_wpt(VELMOR_TESTDATA "/wpt-url/urltestdata.json");
  ASSERT_TRUE(casos) << "cannot read the URL test data";
  ASSERT_GT(casos->size(), 800u);

  std::size_t passed = 0;
  for (const prueba::CasoWpt& test : *casos) {
    const std::string where = "input " + visible(test.input) + " base " +
                              (test.base ? visible(*test.base) : std::string("null"));
    std::optional<Url> base;
    if (test.base) {
      base = parse(*test.base);
      if (!base) {
        EXPECT_TRUE(test.failure) << where << ": the base does not parse";
        passed += test.failure ? 1 : 0;
        continue;
      }
    }
    const std::optional<Url> url = parse(test.input, base ? &*base : nullptr);
    if (test.failure) {
      EXPECT_FALSE(url) << where << ": must fail, got " << visible(url->href());
      passed += url ? 0 : 1;
      continue;
    }
    if (!url) {
      ADD_FAILURE() << where << ": fails, expected " << visible(test.esperado.at("href"));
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
      const auto expected = test.esperado.find(name);
      if (expected == test.esperado.end())
        continue;  // origin is not always given
      if (value != expected->second) {
        ADD_FAILURE() << where << ": " << name << " is " << visible(value) << ", expected "
                      << visible(expected->second);
        all = false;
      }
    }
    passed += all ? 1 : 0;
  }
  std::cout << passed << " of " << casos->size() << " URL test data cases pass\n";
  EXPECT_EQ(passed, casos->size());
}

// Cases the data above does not reach. Input that is not well-formed UTF-8 reads as the
// Encoding Standard's decoder reads it, one U+FFFD per ill-formed sequence, before any state
// sees it (the data is all well-formed). Hyphens in a domain are not checked, but for a label
// that begins with "xn--" after Punycode decoding. And the one-scan path for simple absolute
// URLs must hand every input it does not take as it stands to the states.
TEST(UrlParser, ParsesCasesBeyondTheData) {
  struct Case {
    std::string_view input;
    std::optional<std::string_view> href;  // nullopt: must fail
  };
  const Case cases[] = {
      {"https://h/\xFF", "https://h/%EF%BF%BD"},
      {"https://h/\xC3", "https://h/%EF%BF%BD"},          // truncated at the end
      {"https://h/\xE2\x82?q", "https://h/%EF%BF%BD?q"},  // truncated before ASCII
      {"https://h/\xED\xA0\x80", "https://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // a surrogate
      {"https://h/\xC3\t\xA9", "https://h/%EF%BF%BD%EF%BF%BD"},  // tab splits the sequence
      {"https://h/\xC3\xA9", "https://h/%C3%A9"},
      {"sc://\xFF/", "sc://%EF%BF%BD/"},  // an opaque host keeps it, encoded
      {"https://\xFF/", std::nullopt},    // a domain refuses U+FFFD
      {"https://%FF/", std::nullopt},     // also when it comes from percent-decoding
      {"https://\xE3\x80\x82xn--xN--poc-n1x/", std::nullopt},  // decodes to "xn--p\u0EB9oc"
      {"https://xn--xn--poc-n1x/", std::nullopt},
      {"https://a.xn--poc-n1x/", "https://a.xn--poc-n1x/"},  // "p\u1CF3oc"
      {"https://ab--c.\xC3\xA9/", "https://ab--c.xn--9ca/"},
      {"https://-a.\xC3\xA9-/", "https://-a.xn----9fa/"},
      {"HTTPS://Ex.COM", "https://ex.com/"},
      {"http://ex.com:80?q", "http://ex.com/?q"},
      {"http://ex.com:080/", "http://ex.com/"},
      {"http://ex.com:/", "http://ex.com/"},
      {"ws://ex.com:443#f", "ws://ex.com:443/#f"},
      {"http://ex.com/a/%2E%2e/b/./c", "http://ex.com/b/c"},
      {"http://ex.com/.well-known/%41", "http://ex.com/.well-known/%41"},
      {"http://EX.com/a b?c d#e f", "http://ex.com/a%20b?c%20d#e%20f"},
      {"http://ex.com/?'`#'`", "http://ex.com/?%27`#'%60"},
      {"http://ex.com.09/", std::nullopt},
      {"http://0x7F.1/", "http://127.0.0.1/"},
      {"file://LocalHost/x", "file:///x"},
      {"file://h/C|/x", "file://h/C:/x"},
      {"file://h", "file://h/"},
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
