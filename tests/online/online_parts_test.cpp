// The online layer's pieces that need no server: the answers' reading, the settings file, the
// token and the outbox.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "online/answers.h"
#include "online/online_boards.h"
#include "online/json_reader.h"
#include "online/online_config.h"
#include "online/outbox.h"
#include "online/player_token.h"
#include "support/work_dir.h"

TEST(OnlineJson, ReadsWhatTheServerWritesAndRefusesTheRest) {
  const auto v = parse_json(R"({"run":7,"name":"A\"b\u0105","places":{"score":3},"daily":null,"x":[1,2.5,true]})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->get("run")->whole(), 7);
  EXPECT_EQ(v->get("name")->text, "A\"b\xC4\x85");
  EXPECT_EQ(v->get("places")->get("score")->whole(), 3);
  EXPECT_EQ(v->get("daily")->type, json_value::kind::null);
  // whole() answers only for integral numbers, so 2.5 yields nothing rather than a truncated 2.
  EXPECT_FALSE(v->get("x")->items[1].whole());  // 2.5 is no place
  // Each string breaks one rule: empty input, unclosed or valueless objects, trailing commas, text
  // after the value, a lone surrogate escape, a misspelled literal, a number running into letters,
  // or a raw newline inside a string.
  for (const char *bad : {"", "{", "{\"a\":}", "[1,]", "{\"a\":1} x", "\"\\ud800\"", "nul", "01x", "\"a\nb\"",
                          "{\"a\":1,}"})
    EXPECT_FALSE(parse_json(bad)) << bad;
  // Two levels past JSON_DEPTH_MAX must be refused even though the brackets balance.
  EXPECT_FALSE(parse_json(std::string(JSON_DEPTH_MAX + 2, '[') + std::string(JSON_DEPTH_MAX + 2, ']')));
  // The length cap applies to the raw text, so even pure whitespace one byte over it fails.
  EXPECT_FALSE(parse_json(std::string(JSON_TEXT_MAX + 1, ' ')));
}

// Status 0 stands for no connection. Outcomes the server answered definitively (placed, name
// taken, refused) leave the outbox; everything else stays for a later retry.
TEST(OnlineAnswers, EveryStatusAndBodyHasAnOutcome) {
  using k = upload_outcome::kind;
  // One row per status and body pair: the expected outcome kind, and whether the run stays in the
  // outbox.
  const struct {
    int status;
    const char *body;
    k what;
    bool kept;
  } cases[] = {
      {201, R"({"run":4,"name":"Ola","score":10,"places":{"score":2,"combo":1},"daily":5})", k::placed, false},
      {200, R"({"run":4,"name":"Ola","places":{},"daily":null})", k::placed, false},
      {201, R"({"run":"4","places":{},"daily":null})", k::garbage, true},
      {201, "<html>hello</html>", k::garbage, true},
      {201, R"({"run":4,"daily":null})", k::garbage, true},
      {409, R"({"error":"name_taken","detail":"x"})", k::name_taken, false},
      {422, R"({"error":"mismatch","detail":"x"})", k::refused, false},
      {413, R"({"error":"too_large","detail":"x"})", k::refused, false},
      {422, "not json", k::garbage, true},
      {429, "", k::busy, true},
      {500, "oops", k::server_error, true},
      {503, R"({"error":"x"})", k::server_error, true},
      {302, "", k::server_error, true},
      {0, "", k::unreachable, true},
  };
  // The status and body go into each failure message, so a broken row can be found in the table.
  for (const auto &c : cases) {
    const upload_outcome o = read_upload_answer(c.status, c.body);
    EXPECT_EQ(o.what, c.what) << c.status << " " << c.body;
    EXPECT_EQ(keep_in_outbox(o), c.kept) << c.status << " " << c.body;
  }
  // The first case has a score place of 2 and a daily place of 5, which the two messages below
  // repeat.
  const upload_outcome placed = read_upload_answer(cases[0].status, cases[0].body);
  EXPECT_EQ(placed.run, 4);
  // With the flag set, the daily place is named before the score board place. Without it, only the
  // board place is shown.
  EXPECT_EQ(upload_message(placed, true), "ONLINE: DZIS 5. MIEJSCE, WYNIKI 2. MIEJSCE");
  EXPECT_EQ(upload_message(placed, false), "ONLINE: WYNIKI 2. MIEJSCE");
  // A custom-rules game is stored but ranked nowhere.
  EXPECT_EQ(upload_message(read_upload_answer(cases[1].status, cases[1].body), false),
            "ONLINE: GRA ZAPISANA NA SERWERZE");
  // A game without points still stands on the floor board.
  EXPECT_EQ(upload_message(read_upload_answer(201, R"({"run":5,"places":{"floor":7},"daily":null})"), false),
            "ONLINE: WYSOKOSC 7. MIEJSCE");
  EXPECT_EQ(upload_message(read_upload_answer(422, R"({"error":"mismatch"})"), false),
            "ONLINE: ODRZUCONO - powtorka nie zgadza sie z wynikiem");
  EXPECT_EQ(upload_message(read_upload_answer(0, ""), false), "ONLINE: BRAK POLACZENIA - WYSLE POZNIEJ");
  // Only the presence of ZAJETA is checked, so the rest of the wording may change.
  EXPECT_NE(upload_message(read_upload_answer(409, R"({"error":"name_taken"})"), false).find("ZAJETA"),
            std::string::npos);
}

TEST(OnlineAnswers, BoardsAreReadDefensively) {
  // Both rows claim place 1 with equal values. The first name carries a control character and
  // markup; the second is longer than BOARD_NAME_MAX.
  const board_answer b = read_board_answer(
      200, R"({"board":"score","total":2,"rows":[{"place":1,"name":"Ola\u0001<b>","value":900,"run":1,"date":"d"},)"
           R"({"place":1,"name":"Bartek-with-a-very-long-name-indeed","value":900,"run":2,"date":"d"}]})");
  ASSERT_TRUE(b.ok);
  ASSERT_EQ(b.rows.size(), 2u);
  // The control character becomes '?', while the angle brackets pass through unchanged.
  EXPECT_EQ(b.rows[0].name, "Ola?<b>");
  // An overlong name is cut to exactly BOARD_NAME_MAX characters.
  EXPECT_EQ(b.rows[1].name.size(), BOARD_NAME_MAX);
  EXPECT_EQ(b.rows[1].place, 1);
  // A non-200 status, a top-level array, a row missing its fields, or no connection each make the
  // whole answer not ok.
  for (const auto &[status, body] : std::vector<std::pair<int, std::string>>{
           {500, R"({"total":0,"rows":[]})"}, {200, "[]"}, {200, R"({"total":1,"rows":[{"place":1}]})"}, {0, ""}})
    EXPECT_FALSE(read_board_answer(status, body).ok) << body;
}

class OnlineConfig : public InWorkDir {};

TEST_F(OnlineConfig, RoundTripsAndReadsDamageAsOff) {
  // With no settings file yet, online play is off.
  EXPECT_FALSE(load_online_config().enabled);  // no file: off
  online_config c;
  c.enabled = true;
  c.told = true;
  c.address = "https://scores.example.org:8443/skyhop";
  ASSERT_TRUE(save_online_config(c));
  const online_config back = load_online_config();
  EXPECT_TRUE(back.enabled);
  EXPECT_TRUE(back.told);
  EXPECT_EQ(back.address, c.address);
  const std::string good = slurp(ONLINE_CONFIG_FILE);
  // Each variant must load as disabled: truncated by one byte or by half, the 16-byte header line
  // changed to version 2, a repeated key, an unknown key, a non-numeric flag, an empty or file:
  // address, or 2000 bytes of junk.
  for (const std::string &damaged :
       {good.substr(0, good.size() - 1), good.substr(0, good.size() / 2), "skyhop-online 2\n" + good.substr(16),
        good + "enabled=1\n", good + "extra=1\n", std::string("skyhop-online 1\nenabled=yes\ntold=1\naddress=\n"),
        std::string("skyhop-online 1\nenabled=1\ntold=1\naddress=file:///etc/passwd\n"),
        std::string(2000, 'x')}) {
    spit(ONLINE_CONFIG_FILE, damaged);
    EXPECT_FALSE(load_online_config().enabled) << damaged;
  }
  // A space makes the address invalid, so saving is refused before anything is written.
  c.address = "http://a b";
  EXPECT_FALSE(save_online_config(c));  // never writes what it could not read back
}

TEST(OnlineAddress, ValidAddressesAndPrecedence) {
  // Accepted forms are http or https with a host, an optional port and an optional path.
  for (const char *ok : {"http://127.0.0.1:8080", "https://scores.example.org", "http://h/base/path"})
    EXPECT_TRUE(valid_server_address(ok)) << ok;
  // Refused: empty, other schemes, no host, credentials, a query, spaces or quotes, and a bare
  // host without a scheme.
  for (const char *bad : {"", "ftp://h", "http://", "http:///x", "http://user:pw@h", "http://h/?q=1", "http://h x",
                          "http://h\"", "file:///etc/passwd", "scores.example.org"})
    EXPECT_FALSE(valid_server_address(bad)) << bad;
  // The environment value wins and loses its trailing slash.
  EXPECT_EQ(choose_server_address("http://env:1/", "http://menu:2", "http://built:3"), "http://env:1");
  EXPECT_EQ(choose_server_address(nullptr, "http://menu:2", "http://built:3"), "http://menu:2");
  // Null and empty sources are skipped in order: environment, then menu, then built-in.
  EXPECT_EQ(choose_server_address("", "", "http://built:3"), "http://built:3");
  // An invalid environment value with nothing else set gives an empty address.
  EXPECT_EQ(choose_server_address("bad value", "", ""), "");
}

class OnlineToken : public InWorkDir {};

TEST_F(OnlineToken, Base64urlAndThePrivateFile) {
  const uint8_t bytes[] = {0xFB, 0xFF, 0xBF, 0x00, 0x10};
  // Output has no '=' padding: three bytes give four characters and five give seven.
  EXPECT_EQ(base64url(bytes, 3), "-_-_");
  EXPECT_EQ(base64url(bytes, 5), "-_-_ABA");
  EXPECT_EQ(base64url(reinterpret_cast<const uint8_t *>("foobar"), 6), "Zm9vYmFy");

  std::filesystem::create_directories("profiles/Ola");
  // The first call creates online.key in the profile folder.
  const auto token = profile_token("profiles/Ola/");
  ASSERT_TRUE(token);
  EXPECT_EQ(token->size(), TOKEN_TEXT_SIZE);
  struct stat st;
  ASSERT_EQ(stat("profiles/Ola/online.key", &st), 0);
  // The key file is readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(profile_token("profiles/Ola/"), token);  // kept, not remade

  // A copied folder keeps the token; a widened mode is narrowed again.
  std::filesystem::copy("profiles/Ola", "profiles/Copy");
  // The copied file has its mode widened here; reading the token must narrow it back to 0600.
  chmod("profiles/Copy/online.key", 0644);
  EXPECT_EQ(profile_token("profiles/Copy/"), token);
  ASSERT_EQ(stat("profiles/Copy/online.key", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Another profile gets another token; a damaged file is replaced by a fresh one.
  std::filesystem::create_directories("profiles/Bartek");
  // Content too short for a token counts as damaged and is overwritten with a fresh token.
  spit("profiles/Bartek/online.key", "short\n");
  const auto other = profile_token("profiles/Bartek/");
  ASSERT_TRUE(other);
  EXPECT_NE(*other, *token);
  EXPECT_EQ(read_token_file("profiles/Bartek/online.key"), other);
  // Without the profile folder no key file can be made, so there is no token.
  EXPECT_FALSE(profile_token("no/such/folder/"));
}

class OnlineOutbox : public InWorkDir {};

TEST_F(OnlineOutbox, OneFilePerRunAndOnlyItsOwnFiles) {
  std::filesystem::create_directories("profiles/Ola");
  const std::vector<uint8_t> a(300, 1), b(400, 2);
  // A non-empty return is the path of the stored run.
  const std::string pa = outbox_add("profiles/Ola/", a);
  ASSERT_FALSE(pa.empty());
  // Identical bytes map to the same path, so a repeated add does not create a second file.
  EXPECT_EQ(outbox_add("profiles/Ola/", a), pa);  // the same run twice is one file
  const std::string pb = outbox_add("profiles/Ola/", b);
  // A foreign file and a leftover temporary in the outbox must not be listed as runs.
  spit("profiles/Ola/outbox/notes.txt", "mine");
  spit("profiles/Ola/outbox/0123456789abcdef.skr.tmp", "half");
  EXPECT_EQ(outbox_list("profiles/Ola/").size(), 2u);
  EXPECT_EQ(outbox_read(pb), b);
  outbox_remove(pa);
  EXPECT_EQ(outbox_list("profiles/Ola/"), std::vector<std::string>{pb});
  // An empty run and a run one byte over OUTBOX_FILE_MAX are both refused with an empty path.
  EXPECT_TRUE(outbox_add("profiles/Ola/", {}).empty());
  EXPECT_TRUE(outbox_add("profiles/Ola/", std::vector<uint8_t>(OUTBOX_FILE_MAX + 1)).empty());
  EXPECT_TRUE(outbox_list("profiles/Nobody/").empty());
}

TEST(OnlineBoards, ColumnsSayWhyThereAreNoRowsAndShowTheOwnRowBelowTheTop) {
  // With no answer, the flag chooses between online being off and still waiting for the server.
  EXPECT_EQ(online_board_lines(std::nullopt, true, "Ola"), std::vector<std::string>{"ONLINE JEST WYLACZONY"});
  EXPECT_EQ(online_board_lines(std::nullopt, false, "Ola"), std::vector<std::string>{"CZEKAM NA SERWER..."});
  EXPECT_EQ(online_board_lines(board_answer{}, false, "Ola"), std::vector<std::string>{"SERWER NIE ODPOWIADA"});
  board_answer b;
  b.ok = true;
  EXPECT_EQ(online_board_lines(b, false, "Ola"), std::vector<std::string>{"NIKT JESZCZE NIE GRAL"});
  // Places 1 to 14 get values 999 down to 986.
  for (int i = 1; i <= 14; ++i) b.rows.push_back({i, "P" + std::to_string(i), 1000 - i});
  // Row 12 is place 13, below the top block. The match with "Ola" ignores case.
  b.rows[12].name = "OLA";
  const std::vector<std::string> lines = online_board_lines(b, false, "Ola");
  // The top rows, one blank line, then the player's own row.
  ASSERT_EQ(lines.size(), std::size_t(ONLINE_BOARD_TOP) + 2);
  EXPECT_EQ(lines[0], "  1. P1                   999");
  EXPECT_EQ(lines[ONLINE_BOARD_TOP], "");
  EXPECT_EQ(lines[ONLINE_BOARD_TOP + 1], " 13. OLA                  987");
  b.rows[12].name = "Someone";
  // When no row matches the player, only the top rows are returned, with no blank line.
  EXPECT_EQ(online_board_lines(b, false, "Ola").size(), std::size_t(ONLINE_BOARD_TOP));
}
