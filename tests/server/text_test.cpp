// Strangers' texts: what the server stores of a name or comment and how it writes them as JSON.
#include <gtest/gtest.h>

#include <string>

#include "server/boards.h"
#include "server/text.h"

namespace {

TEST(ServerText, CleanTextKeepsValidUtf8AndDropsTheRest) {
  struct case_t {
    std::string in, out;
  };
  const case_t cases[] = {
      {"Ann", "Ann"},
      {"  Ann  ", "Ann"},
      {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},        // ü
      {"bad\xFF\xFEtail", "badtail"},           // not UTF-8
      {"over\xC0\xAFlong", "overlong"},         // overlong '/'
      {"sur\xED\xA0\x80rogate", "surrogate"},   // U+D800
      {"cut\xE2\x82", "cut"},                   // sequence cut by the field's end
      {"bell\x07\x1b[2Jx", "bell[2Jx"},         // controls
      {"c1\xC2\x85x", "c1x"},                   // U+0085
      {std::string("nul\0after", 9), "nul"},    // the field ends at its terminator
  };
  for (const auto &c : cases) EXPECT_EQ(clean_text(c.in.data(), c.in.size()), c.out) << c.in;
  // A field without a terminator is read to its size only.
  const char field[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(clean_text(field, 3), "abc");
}

TEST(ServerText, JsonQuoteEscapesEverythingThatCouldBreakOut) {
  struct case_t {
    std::string in, out;
  };
  const case_t cases[] = {
      {"plain", "\"plain\""},
      {"\"quoted\" \\", "\"\\\"quoted\\\" \\\\\""},
      {"<script>&", "\"\\u003cscript\\u003e\\u0026\""},
      {"a\nb\tc\x01", "\"a\\nb\\tc\\u0001\""},
      {"bad\xFFx", "\"bad\xEF\xBF\xBDx\""},
      {"line\xE2\x80\xA8sep", "\"line\\u2028sep\""},
      {"\xC3\xA9", "\"\xC3\xA9\""},
  };
  for (const auto &c : cases) EXPECT_EQ(json_quote(c.in), c.out) << c.in;
}

TEST(ServerText, JsonWriterPlacesCommas) {
  json_writer j;
  j.begin_object().key("a").value(int64_t(1)).key("b").begin_array().value("x").value(true).null().end_array();
  j.key("c").begin_object().end_object().end_object();
  EXPECT_EQ(j.text(), R"({"a":1,"b":["x",true,null],"c":{}})");
}

TEST(ServerText, NameKeyFoldsAsciiCase) {
  EXPECT_EQ(name_key("AnN_09"), "ann_09");
  EXPECT_EQ(name_key("\xC3\x9C"), "\xC3\x9C");  // other letters as they are
}

TEST(ServerBoards, DaysAndBoardNames) {
  int64_t day = 0;
  ASSERT_TRUE(parse_day("2026-12-14", day));
  EXPECT_EQ(day_text(day), "2026-12-14");
  EXPECT_EQ(day, 20801);
  for (const char *bad : {"2026-02-30", "2026-13-01", "2026-1-01", "20261214", "2026-12-1x", ""})
    EXPECT_FALSE(parse_day(bad, day)) << bad;
  for (const char *good : {"score", "jumps-5", "clock-1", "no-combo-floor", "daily-2024-02-29"})
    EXPECT_TRUE(valid_board(good)) << good;
  for (const char *bad : {"Score", "jumps-6", "daily-2025-02-29", "daily-", "../score"})
    EXPECT_FALSE(valid_board(bad)) << bad;
  EXPECT_EQ(time_text(int64_t(20801) * 86400000 + 3723004), "2026-12-14T01:02:03.004Z");
}

}  // namespace
