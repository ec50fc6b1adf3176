// The pages' writing of strangers' texts, their size bound and the upload form's origin rule,
// from literal data (no server, no database).
#include <gtest/gtest.h>

#include "server/boards.h"
#include "server/page_html.h"
#include "server/pages.h"
#include "server/page_site.h"

namespace {

constexpr std::size_t PAGE_LIMIT = 40 * 1024;

TEST(PageText, MarkupQuotesAndBrokenBytesBecomeText) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"<script>x()</script>", "&lt;script&gt;x()&lt;/script&gt;"},
      {"\"' onerror=a&b", "&quot;&#39; onerror=a&amp;b"},
      {"Zażółć gęślą", "Zażółć gęślą"},
      {"a\xff" "b", "a\xEF\xBF\xBD" "b"},           // not UTF-8
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},     // an overlong '/'
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},     // cut short
  };
  for (const auto &c : cases) EXPECT_EQ(html_text(c.in), c.out) << c.in;
}

TEST(PageText, NamesInLinksAreOneSegmentOfPlainAscii) {
  EXPECT_EQ(path_segment("Ola_K-1~"), "Ola_K-1~");
  EXPECT_EQ(path_segment(".."), "%2E%2E");
  EXPECT_EQ(path_segment("a/b?c#d e"), "a%2Fb%3Fc%23d%20e");
  EXPECT_EQ(path_segment("\"<ż>"), "%22%3C%C5%BC%3E");
}

TEST(UploadOrigin, OnlyThisSitesOwnFormIsTaken) {
  const struct {
    const char *origin, *fetch_site, *host;
    bool ok;
  } cases[] = {
      {"http://127.0.0.1:8080", "", "127.0.0.1:8080", true},
      {"https://skyhop.example", "same-origin", "skyhop.example", true},
      {"", "same-origin", "skyhop.example", true},
      {"http://elsewhere.example", "same-origin", "skyhop.example", false},  // Origin wins
      {"http://skyhop.example.evil", "", "skyhop.example", false},
      {"http://127.0.0.1:8081", "", "127.0.0.1:8080", false},
      {"null", "", "skyhop.example", false},
      {"", "cross-site", "skyhop.example", false},
      {"", "", "skyhop.example", false},  // no word at all
      {"http://skyhop.example", "", "", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(same_origin_post(c.origin, c.fetch_site, c.host), c.ok) << c.origin << " " << c.fetch_site;
}

// The worst a stranger can do to a page's size: every stored text as long as the file allows,
// made of the character that escapes longest.
TEST(PageSize, FullPagesOfTheLongestTextsStayUnder40KB) {
  const std::string name(31, '"'), comment(41, '<');
  board_page full;
  full.total = 1000000;
  for (int i = 0; i < PAGE_ROWS; i++)
    full.rows.push_back({int64_t(1000000 + i), name, 2000000000, int64_t(1000000000000 + i), 1765000000000});
  std::vector<stored_run> runs;
  for (int i = 0; i < PAGE_ROWS; i++) {
    stored_run r;
    r.id = 1000000000000 + i;
    r.name = name;
    r.comment = comment;
    r.results.score = 2000000000;
    runs.push_back(r);
  }

  board_view board{"score", 20000, full};
  day_view day{"2026-12-14", "2026-12-13", "2026-12-15", 20000, full};
  home_view home{"2026-12-14", full, full, runs};
  home.daily.rows.resize(20);
  home.score.rows.resize(10);
  home.latest.resize(10);
  player_view player{name, {}, runs, 2, true};
  for (int i = 0; i < BOARD_COUNT + 10; i++)
    player.bests.push_back({i < BOARD_COUNT ? BOARD_NAMES[std::size_t(i)] : "daily-2026-12-14", 2000000000,
                            1000000000000, 1000000});
  run_view run;
  run.run = runs[0];
  for (int i = 0; i < BOARD_COUNT; i++) run.places.push_back({BOARD_NAMES[std::size_t(i)], 1000000});
  run.places.push_back({"daily-2026-12-14", 1000000});
  // A report just under the budget in escaped form, and one far over it.
  std::string report;
  while (report.size() < 7000) report += "<js level=\"1\">5</js>\n";
  run.report = report;
  const std::string with_report = render_run(run);
  EXPECT_NE(with_report.find("<pre class=\"report\">"), std::string::npos);
  run.report = std::string(200000, '<');
  const std::string linked = render_run(run);
  EXPECT_EQ(linked.find("<pre class=\"report\">"), std::string::npos);
  EXPECT_NE(linked.find("/check.txt"), std::string::npos);

  const std::pair<const char *, std::string> pages[] = {
      {"board", render_board(board)},   {"day", render_day(day)},       {"home", render_home(home)},
      {"player", render_player(player)}, {"run", with_report},           {"run, report linked", linked},
      {"upload", render_upload({true, std::string(255, '<'), "why", std::string(300, '"')})},
      {"error", render_error(404, std::string(200, '<'))}};
  for (const auto &[what, html] : pages) {
    EXPECT_LE(html.size(), PAGE_LIMIT) << what;
    // Nothing a stranger wrote opened an element or closed an attribute.
    EXPECT_EQ(html.find("\"\"\""), std::string::npos) << what;
    EXPECT_EQ(html.find("<<"), std::string::npos) << what;
    EXPECT_EQ(html.find("<script"), std::string::npos) << what;
  }
}

}  // namespace
