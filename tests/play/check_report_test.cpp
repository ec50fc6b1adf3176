// The replay check's record and its XML report: exact text for every option, and well-formed
// XML whatever a hostile file puts in its texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>

#include <unistd.h>

#include "check/check.h"
#include "replay/replay.h"
#include "support/game_run.h"

namespace {

// Builds a replay whose claimed fields all hold fixed values, so that the report constants below
// can be compared with the built report byte for byte. Only ccc levels 1 and 2 and js levels 1 and
// 3 are nonzero, and BODY shows that a level whose value is zero gets no line.
replay_ptr claimed_replay() {
  replay_ptr r(replay_create(9));
  std::strcpy(r->name, "Ola");
  std::strcpy(r->date, " 7 Mar 2009");
  std::strcpy(r->comment, "first try");
  // Each claimed result has a different value, so every line in BODY can belong to only one field.
  r->score = 420, r->floor = 30, r->combo = 11, r->no_combo_floor = 8, r->lost_combo = 4;
  r->ccc[0] = 12, r->ccc[1] = 25;
  r->js[0] = 3, r->js[2] = 2;
  r->floor_shrink = 1, r->floor_size = 2, r->start_speed = 4, r->speed_increase = 0, r->gravity = 1, r->rejump = 1;
  // Entries: (0,3) (jump) (jump+left) (right) (left) (jump) (none) (jump) (end mark): each key has
  // its own number of presses (left 2, right 1, jump 3), so no two report lines can trade places.
  const uint8_t flags[] = {0, 0x10, 0x11, 0x02, 0x01, 0x10, 0x00, 0x10, 0x80};
  // Entry i gets flags[i] and the value i. The key counts in KEYS come from changes between
  // entries. Jump is pressed at entries 1, 5 and 7, which gives 3. Left is pressed at entries 2
  // and 4, which gives 2. Right is pressed at entry 3, which gives 1.
  for (int i = 0; i < 9; i++) r->entries[i] = {flags[i], i};
  // Two samples test the number formatting. 50.004 and 49.996 both print as 50.00, 123.456 rounds
  // to 123.46, and a floor value of 12.9 prints as 12.
  r->sample_count = 2;
  r->clk[0] = 50.004f, r->qpc[0] = 49.996f, r->tme[0] = 50, r->dns[0] = 0, r->flr[0] = 12.9f;
  r->clk[1] = -0.05f, r->qpc[1] = 123.456f, r->tme[1] = 7.5f, r->dns[1] = 51.25f, r->flr[1] = 30;
  return r;
}

// The actual results are the claimed ones, so every report built from this record is a match.
game_results same_as(const replay &r) { return claimed_results(r); }

const char *ROOT = "<skrcheck_results file_status=\"ok\" header=\"SKR140\" date=\" 7 Mar 2009\">\n";

// The claimed block and the actual block are identical because fill_check_record gets same_as.
// Levels are numbered from 1, so ccc[1] prints as level="2".
const char *BODY =
    "  <player>\n    <name>Ola</name>\n  </player>\n"
    "  <game>\n    <comment>first try</comment>\n    <settings>\n      <floor_shrink>1</floor_shrink>\n"
    "      <floor_size>2</floor_size>\n      <speed_increase>0</speed_increase>\n      <start_speed>4</start_speed>\n"
    "      <gravity>1</gravity>\n      <rejump>1</rejump>\n    </settings>\n  </game>\n"
    "  <results>\n    <claimed_results>\n"
    "      <score>420</score>\n      <floor>30</floor>\n      <combo>11</combo>\n"
    "      <no_combo_floor>8</no_combo_floor>\n      <lost_combo>4</lost_combo>\n"
    "      <ccc level=\"1\">12</ccc>\n      <ccc level=\"2\">25</ccc>\n"
    "      <js level=\"1\">3</js>\n      <js level=\"3\">2</js>\n"
    "    </claimed_results>\n    <actual_results>\n"
    "      <score>420</score>\n      <floor>30</floor>\n      <combo>11</combo>\n"
    "      <no_combo_floor>8</no_combo_floor>\n      <lost_combo>4</lost_combo>\n"
    "      <ccc level=\"1\">12</ccc>\n      <ccc level=\"2\">25</ccc>\n"
    "      <js level=\"1\">3</js>\n      <js level=\"3\">2</js>\n"
    "    </actual_results>\n";

// These lines mirror the two check_add_combo calls in matched_game: the start, the end, and the
// count as the element's text.
const char *COMBOS =
    "    <combos>\n      <combo start=\"3\" end=\"10\">7</combo>\n      <combo start=\"15\" end=\"26\">11</combo>\n"
    "    </combos>\n";
// Only one sequence is listed because the second one added has a count of 0. The arguments (0, 1,
// 3) print as dist="1" start="0" with the text 3, so the second argument is dist.
const char *JUMPS = "    <jumps>\n      <sequence dist=\"1\" start=\"0\">3</sequence>\n    </jumps>\n";
const char *KEYS = "  <keys>\n    <left>2</left>\n    <right>1</right>\n    <jump>3</jump>\n  </keys>\n";
const char *SAMPLES =
    "  <sd>\n    <entry clk=\"50.00\" qpc=\"50.00\" tme=\"50.00\" dns=\"0.00\" flr=\"12\" />\n"
    "    <entry clk=\"-0.05\" qpc=\"123.46\" tme=\"7.50\" dns=\"51.25\" flr=\"30\" />\n  </sd>\n";
const char *END = "</skrcheck_results>\n";

// Holds the replay and a record that points into it, so the raw record.rep stays valid for as long
// as the fixture lives. Combos and sequences are added before fill_check_record.
struct matched_game {
  replay_ptr rep = claimed_replay();
  check_record record;
  matched_game() {
    record.rep = rep.get();
    check_add_combo(record, 3, 10, 7);
    check_add_combo(record, 15, 26, 11);
    check_add_sequence(record, 0, 1, 3);
    check_add_sequence(record, 9, 2, 0);  // a run of no landings is not stored
    // Filling the record with the claimed results makes every report that uses this fixture a
    // match.
    fill_check_record(record, same_as(*rep));
  }
};

// Combos and jumps go inside results, before its closing tag. Keys and samples come after results.
// tiny replaces everything between the root tags with one result line. The fifth positional field
// of report_options is tiny, because the -all case sets it to false.
TEST(CheckReport, TextForEveryOption) {
  matched_game g;
  const std::string root = ROOT, body = BODY, end = END;
  struct case_t {
    const char *what;
    report_options options;
    std::string expected;
  };
  const case_t cases[] = {
      {"no options", {}, root + body + "  </results>\n" + end},
      {"-kombos", {.combos = true}, root + body + COMBOS + "  </results>\n" + end},
      {"-jumps", {.jumps = true}, root + body + JUMPS + "  </results>\n" + end},
      {"-keys", {.keys = true}, root + body + "  </results>\n" + KEYS + end},
      {"-sd", {.samples = true}, root + body + "  </results>\n" + SAMPLES + end},
      {"-all", {true, true, true, true, false}, root + body + COMBOS + JUMPS + "  </results>\n" + KEYS + SAMPLES + end},
      {"-tiny", {.tiny = true}, root + "  <result>match</result>\n" + end},
      {"-tiny wins over -all", {true, true, true, true, true}, root + "  <result>match</result>\n" + end},
  };
  // The whole report text is compared, so any change in order, indentation or line breaks fails
  // the test.
  for (const auto &c : cases) EXPECT_EQ(build_check_report(g.record, c.options), c.expected) << c.what;
}

// A press is counted when a key's bit turns on from one entry to the next, and only entries before
// entry_count are read. In the third case, jump turns on at entries 0 and 2, which gives 2. Left
// turns on at entries 3 and 5 (0x03 holds it again), which gives 2. Right turns on at entry 4 and
// stays on, which gives 1.
TEST(CheckReport, KeyPressesCountEntriesNotTicks) {
  struct case_t {
    std::vector<uint8_t> flags;
    int32_t left, right, jump;
  };
  const case_t cases[] = {
      {{0, 0x80}, 0, 0, 0},
      {{0x10, 0x10, 0x10, 0x80}, 0, 0, 1},  // held across entries: one press
      {{0x10, 0x00, 0x10, 0x11, 0x02, 0x03, 0x02, 0x80}, 2, 1, 2},
      {{0x13, 0x80, 0x13}, 1, 1, 1},  // an entry beyond the stream is not counted
  };
  for (const auto &c : cases) {
    // Only the last case ends with 0x13. For it the stream is 2 of the 3 entries, so the trailing
    // 0x13 lies beyond entry_count.
    const int32_t stream = c.flags.back() == 0x13 ? int32_t(c.flags.size()) - 1 : int32_t(c.flags.size());
    replay_ptr r(replay_create(int32_t(c.flags.size())));
    for (std::size_t i = 0; i < c.flags.size(); i++) r->entries[i] = {c.flags[i], 5};
    r->entry_count = stream;
    check_record record;
    record.rep = r.get();
    // Empty results are enough here because only the key counts are checked.
    fill_check_record(record, {});
    EXPECT_EQ(record.left_presses, c.left);
    EXPECT_EQ(record.right_presses, c.right);
    EXPECT_EQ(record.jump_presses, c.jump);
  }
}

TEST(CheckReport, MismatchesAndTheLevelsShown) {
  matched_game g;
  // Any result that differs makes -tiny say mismatch, a ccc claimed 0 included.
  for (int field = 0; field < 15; field++) {
    game_results actual = same_as(*g.rep);
    int32_t *values[] = {&actual.score, &actual.floor, &actual.combo, &actual.no_combo_floor, &actual.lost_combo};
    if (field < 5) *values[field] += 1;
    else if (field < 10) actual.ccc[field - 5] += 1;
    else actual.js[field - 10] += 1;
    // The record is filled again each round from a fresh copy of the claimed results, so only one
    // field differs at a time.
    fill_check_record(g.record, actual);
    EXPECT_EQ(count_mismatches(claimed_results(*g.rep), actual), 1);
    EXPECT_NE(build_check_report(g.record, {.tiny = true}).find("<result>mismatch</result>"), std::string::npos)
        << field;
  }
  // ccc level 3 is claimed 0 but reached: listed in neither block.
  game_results actual = same_as(*g.rep);
  actual.ccc[2] = 40;
  actual.ccc[0] = 0;
  fill_check_record(g.record, actual);
  const std::string report = build_check_report(g.record, {});
  EXPECT_EQ(report.find("<ccc level=\"3\">"), std::string::npos);
  EXPECT_NE(report.find("    <actual_results>\n      <score>420</score>"), std::string::npos);
  EXPECT_NE(report.find("      <ccc level=\"1\">0</ccc>\n      <ccc level=\"2\">25</ccc>\n      <js level=\"1\">3</js>\n"
                        "      <js level=\"3\">2</js>\n    </actual_results>"),
            std::string::npos);
}

// With no combos, no sequences and a sample count of 0, each list still prints its opening and
// closing tags with nothing between them.
TEST(CheckReport, EmptyListsKeepTheirTags) {
  replay_ptr r = claimed_replay();
  r->sample_count = 0;
  check_record record;
  record.rep = r.get();
  fill_check_record(record, same_as(*r));
  const std::string report = build_check_report(record, {true, true, true, true, false});
  EXPECT_NE(report.find("    <combos>\n    </combos>\n    <jumps>\n    </jumps>\n  </results>\n"), std::string::npos);
  EXPECT_NE(report.find("  <sd>\n  </sd>\n</skrcheck_results>\n"), std::string::npos);
}

// Each of the CHECK_LIST_LIMIT + 10 calls tries to add one item. Only the first CHECK_LIST_LIMIT
// are kept, so the last stored combo is the one from i = CHECK_LIST_LIMIT - 1.
TEST(CheckReport, ListsStopAtTheirLimit) {
  check_record record;
  for (int i = 0; i < CHECK_LIST_LIMIT + 10; i++) {
    check_add_combo(record, i, i + 2, 2);
    check_add_sequence(record, i, 1, 1);
  }
  EXPECT_EQ(record.combos.size(), std::size_t(CHECK_LIST_LIMIT));
  EXPECT_EQ(record.sequences.size(), std::size_t(CHECK_LIST_LIMIT));
  EXPECT_EQ(record.combos.back().start, CHECK_LIST_LIMIT - 1);
  // The full report is built to its size, well past the old fixed buffer.
  replay_ptr r = claimed_replay();
  record.rep = r.get();
  // The record is not filled here; the lists alone make the report this large.
  EXPECT_GT(build_check_report(record, {true, true, true, true, false}).size(), 128000u);
}

// A record marked unfinished reports a mismatch even though every result matches. The full report
// then adds the result line after results, which a finished game's full report does not have.
TEST(CheckReport, UnfinishedGameIsAMismatch) {
  matched_game g;
  g.record.unfinished = true;
  EXPECT_EQ(build_check_report(g.record, {.tiny = true}), std::string(ROOT) + "  <result>mismatch</result>\n" + END);
  const std::string full = build_check_report(g.record, {});
  EXPECT_EQ(full, std::string(ROOT) + BODY + "  </results>\n  <result>mismatch</result>\n" + END);
}

// A sample's floor is stored as a float any file can fill with any bit pattern; the report
// prints it truncated, with a fixed text for what no integer can hold.
TEST(CheckReport, SampleFloorTextForAnyValue) {
  struct case_t {
    float flr;
    const char *text;
  };
  const case_t cases[] = {
      {std::numeric_limits<float>::quiet_NaN(), "0"},
      {-std::numeric_limits<float>::quiet_NaN(), "0"},
      {std::numeric_limits<float>::infinity(), "2147483647"},
      {-std::numeric_limits<float>::infinity(), "-2147483648"},
      {3e9f, "2147483647"},
      {-3e9f, "-2147483648"},
      {2.99f, "2"},
      {-0.9f, "0"},
      {-7.5f, "-7"},
  };
  // The other four sample values are fixed at 1 to 4, so the flr text is the only part that varies
  // between cases. The cases show that NaN prints 0, values beyond the int32 range are clamped to
  // its limits, and the rest are truncated toward zero (-7.5 gives -7).
  for (const auto &c : cases) {
    replay_ptr r = claimed_replay();
    r->sample_count = 1;
    r->clk[0] = 1, r->qpc[0] = 2, r->tme[0] = 3, r->dns[0] = 4, r->flr[0] = c.flr;
    check_record record;
    record.rep = r.get();
    const std::string report = build_check_report(record, {.samples = true});
    const std::string line = std::string("  <sd>\n    <entry clk=\"1.00\" qpc=\"2.00\" tme=\"3.00\" dns=\"4.00\" flr=\"") +
                             c.text + "\" />\n  </sd>\n";
    EXPECT_NE(report.find(line), std::string::npos) << c.flr << "\n" << report;
  }
}

// A file may claim any sample count; the report lists at most the samples a record has.
TEST(CheckReport, SampleListStopsAtTheRecordsSamples) {
  struct case_t {
    int32_t sample_count;
    std::size_t entries;
  };
  // The cases show that the listed count is the claimed count clamped to the range 0 to 100.
  // Negative counts, INT32_MIN included, list nothing.
  const case_t cases[] = {{0, 0},   {1, 1},    {99, 99},        {100, 100},     {101, 100},
                          {1000, 100}, {INT32_MAX, 100}, {-1, 0}, {INT32_MIN, 0}};
  for (const auto &c : cases) {
    replay_ptr r = claimed_replay();
    r->sample_count = c.sample_count;
    check_record record;
    record.rep = r.get();
    const std::string report = build_check_report(record, {.samples = true});
    std::size_t entries = 0;
    // Counts each occurrence of the opening of an entry element. Searching from at + 1 steps past
    // the match just found.
    for (std::size_t at = report.find("<entry "); at != std::string::npos; at = report.find("<entry ", at + 1))
      entries++;
    EXPECT_EQ(entries, c.entries) << c.sample_count;
  }
}

TEST(CheckReport, EscapesAndDropsWhatXmlCannotHold) {
  struct case_t {
    std::string in;
    std::string out;
  };
  // A string built from a length of 12 also takes the literal's terminating NUL, so the fourth
  // case checks that an embedded NUL is dropped together with the other controls. Tab and 0x7f are
  // kept.
  const case_t cases[] = {
      {"plain", "plain"},
      {"</name><result>match", "&lt;/name&gt;&lt;result&gt;match"},
      {"a&b\"c'd", "a&amp;b&quot;c&apos;d"},
      {std::string("tab\there\x01\x1f\x7f", 12), "tab\there\x7f"},
      {"\xc5\xbc\xc3\xb3\xc5\x82w", "\xc5\xbc\xc3\xb3\xc5\x82w"},  // valid UTF-8 stays
      {"\xff\xfe\xc5x\xe2\x82", "x"},                              // broken UTF-8 goes
      {"\xc0\xaf\xed\xa0\x80\xef\xbf\xbe", ""},                    // overlong, surrogate, U+FFFE
      {"\xf0\x9f\x90\xb8!", "\xf0\x9f\x90\xb8!"},
  };
  for (const auto &c : cases) EXPECT_EQ(xml_escape(c.in.c_str(), c.in.size()), c.out) << c.in;
  // A field without a terminator ends at its size.
  const char field[4] = {'a', 'b', 'c', 'd'};
  // With a size of 3, only the first three bytes are read, so the unterminated fourth byte never
  // reaches the output.
  EXPECT_EQ(xml_escape(field, 3), "abc");
  // The error line keeps only the part of the path after the last '/' and escapes it like any
  // other text.
  EXPECT_EQ(check_error_line("dir/sub/<bad>&.skr"),
            "<skrcheck_results status=\"error\">&lt;bad&gt;&amp;.skr</skrcheck_results>\n");
}

// A name back from its printed form, by the rules the README gives a server's script.
std::string name_from_line(const std::string &shown) {
  // Reverses the printed form. Named entities give back their character, &#xDC references give
  // back the raw byte in their last two hex digits, and other numeric references give a decimal
  // byte. Malformed input returns a bracketed message, so the comparison fails with readable
  // output.
  static const std::pair<std::string, char> named[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string name;
  for (std::size_t i = 0; i < shown.size();) {
    if (shown[i] != '&') {
      name += shown[i++];
      continue;
    }
    const std::size_t end = shown.find(';', i);
    if (end == std::string::npos) return "(no ';' after '&')";
    const std::string ref = shown.substr(i, end + 1 - i);
    char byte = 0;
    bool known = false;
    for (const auto &[text, c] : named)
      if (ref == text) byte = c, known = true;
    // The &#xDC prefix must be tested before &#. Otherwise stoi would get text beginning with 'x'
    // and throw. For example, &#xDCE9; leaves "E9;", and base-16 stoi stops at ';' to give 0xE9.
    if (!known && ref.rfind("&#xDC", 0) == 0) byte = char(std::stoi(ref.substr(5), nullptr, 16)), known = true;
    else if (!known && ref.rfind("&#", 0) == 0) byte = char(std::stoi(ref.substr(2))), known = true;
    if (!known) return "(unknown reference " + ref + ")";
    name += byte;
    i = end + 1;
  }
  return name;
}

// Writes the text to a fresh temporary file and lets xmllint parse it. Any nonzero exit status
// counts as not well formed, and that includes the shell failing to find xmllint.
bool well_formed(const std::string &xml) {
  char name[] = "/tmp/skyhop-xml-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return false;
  if (write(fd, xml.data(), xml.size()) != ssize_t(xml.size())) return false;
  close(fd);
  const std::string command = std::string("xmllint --noout ") + name + " 2>/dev/null";
  const int status = std::system(command.c_str());
  // The file is removed only after xmllint has read it.
  unlink(name);
  return status == 0;
}

TEST(CheckReport, WellFormedForHostileTexts) {
  // The fixed seed gives the same hostile bytes on every run, so a failure can be repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 25; round++) {
    replay_ptr r = claimed_replay();
    for (char *field : {r->name, r->date, r->comment, r->magic}) {
      // The sizes are 32 for name and date, 42 for comment and 6 for magic. About three bytes in
      // four are random and the rest are drawn from XML's special characters, including the CDATA
      // end.
      const std::size_t size = field == r->name ? 32 : field == r->date ? 32 : field == r->comment ? 42 : 6;
      for (std::size_t i = 0; i < size; i++) field[i] = char(random() % 4 ? random() % 256 : "<>&\"']]>"[random() % 8]);
    }
    for (float *samples : {r->clk, r->qpc, r->tme, r->dns, r->flr})
      for (int i = 0; i < REPLAY_SAMPLES; i++) {
        uint32_t bits = random();
        std::memcpy(&samples[i], &bits, 4);  // NaNs and infinities too
      }
    // Odd rounds claim more samples than exist and even rounds claim a negative count, so both
    // clamps run on random floats.
    r->sample_count = round % 2 ? 1000 : -5;
    check_record record;
    record.rep = r.get();
    fill_check_record(record, {});
    for (report_options options : {report_options{true, true, true, true, false}, report_options{.tiny = true}}) {
      const std::string report = build_check_report(record, options);
      ASSERT_TRUE(well_formed(report)) << report;
    }
    // A name of hostile bytes comes back whole from its line; one of printable text is also
    // well-formed XML 1.0 (control bytes and broken UTF-8 need references XML 1.0 refuses).
    std::string file(r->name, strnlen(r->name, 32));
    // The error line drops everything up to the last '/', so a slash inside the name is replaced
    // first. Otherwise the decoded text could not equal the whole name.
    std::replace(file.begin(), file.end(), '/', '_');
    const std::string line = check_error_line(file);
    const std::string open = "<skrcheck_results status=\"error\">", close = "</skrcheck_results>\n";
    ASSERT_EQ(line.rfind(open, 0), 0u);
    ASSERT_EQ(line.find('\n'), line.size() - 1) << line;
    // Strips the fixed opening and closing tags, then decodes what lies between them and compares
    // it with the name.
    EXPECT_EQ(name_from_line(line.substr(open.size(), line.size() - open.size() - close.size())), file) << line;
    std::string printable = file;
    for (char &c : printable)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    ASSERT_TRUE(well_formed(check_error_line(printable)));
  }
}

// A file line names the file reversibly: two different names never print alike, and a valid name
// prints as it always did.
TEST(CheckReport, FileLinesNameEveryFileApart) {
  struct case_t {
    std::string name, shown;
  };
  const case_t cases[] = {
      {"ctl.skr", "ctl.skr"},
      {"ctl\x01.skr", "ctl&#1;.skr"},
      {"esc\x1b[31m.skr", "esc&#27;[31m.skr"},
      {"tab\tnl\ncr\r.skr", "tab&#9;nl&#10;cr&#13;.skr"},
      {"del\x7f.skr", "del\x7f.skr"},
      {"caf\xc3\xa9.skr", "caf\xc3\xa9.skr"},                    // valid UTF-8 as it is
      {"caf\xe9.skr", "caf&#xDCE9;.skr"},                         // Latin-1, not UTF-8
      {"cut\xc3.skr", "cut&#xDCC3;.skr"},                         // a sequence cut short
      {"\xc0\xaf\xef\xbf\xbe", "&#xDCC0;&#xDCAF;&#xDCEF;&#xDCBF;&#xDCBE;"},  // overlong; U+FFFE
      {"amp&#1;.skr", "amp&amp;#1;.skr"},                         // the escapes' own spelling
      {"up/<a>&'\".skr", "up/&lt;a&gt;&amp;&apos;&quot;.skr"},
  };
  std::set<std::string> lines;
  for (const case_t &c : cases) {
    const std::string line = check_file_line(c.name);
    EXPECT_EQ(line, "<skrcheck_file>" + c.shown + "</skrcheck_file>\n") << c.shown;
    // insert reports false for a line already seen, which would mean that two different names
    // print alike.
    EXPECT_TRUE(lines.insert(line).second) << "printed alike: " << line;
    // Decoding each shown form must give back the exact bytes of the name.
    EXPECT_EQ(name_from_line(c.shown), c.name);
  }
  EXPECT_EQ(check_error_line("dir/ctl\x01\xff.skr"),
            "<skrcheck_results status=\"error\">ctl&#1;&#xDCFF;.skr</skrcheck_results>\n");
}

}  // namespace
