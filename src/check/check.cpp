// The replay check's result record and the XML report.
#include "check/check.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "base/text_format.h"
#include "replay/replay.h"

void check_add_combo(check_record &record, int32_t start, int32_t end, int32_t floors) {
  if (int32_t(record.combos.size()) < CHECK_LIST_LIMIT) record.combos.push_back({start, end, floors});
}

void check_add_sequence(check_record &record, int32_t start, int32_t dist, int32_t count) {
  if (count != 0 && int32_t(record.sequences.size()) < CHECK_LIST_LIMIT)
    record.sequences.push_back({start, dist, count});
}

void check_add_tick(check_record &record, const tick_events &ev) {
  for (int32_t i = 0; i < ev.combo_count; i++) {
    const combo_report &c = ev.combos[std::size_t(i)];
    check_add_combo(record, c.start_floor, c.end_floor, c.floors);
  }
  for (int32_t i = 0; i < ev.run_count; i++) {
    const run_report &r = ev.runs[std::size_t(i)];
    check_add_sequence(record, r.start_floor, r.step, r.count);
  }
}

namespace {

// A press is an entry holding the bit after one that did not; holding across entries is one press.
int32_t count_presses(const replay &r, uint8_t mask) {
  int32_t presses = 0;
  bool was_down = false;
  const int32_t count = replay_stored_entries(r);
  for (int32_t i = 0; i < count; i++) {
    const bool down = (r.entries[i].flags & mask) != 0;
    if (down && !was_down) presses++;
    was_down = down;
  }
  return presses;
}

// A sample's floor as the report prints it: truncated, and defined for any bit pattern.
int truncate_to_int(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return int(v);
}

// Length of the valid UTF-8 sequence at p (XML 1.0 characters only), or 0.
std::size_t utf8_char_length(const unsigned char *p, std::size_t left) {
  const unsigned char b = p[0];
  std::size_t len;
  uint32_t cp;
  if (b >= 0xc2 && b <= 0xdf) len = 2, cp = b & 0x1f;
  else if (b >= 0xe0 && b <= 0xef) len = 3, cp = b & 0x0f;
  else if (b >= 0xf0 && b <= 0xf4) len = 4, cp = b & 0x07;
  else return 0;
  if (len > left) return 0;
  for (std::size_t i = 1; i < len; i++) {
    if ((p[i] & 0xc0) != 0x80) return 0;
    cp = cp << 6 | (p[i] & 0x3f);
  }
  const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < smallest[len] || cp > 0x10ffff) return 0;  // overlong or beyond Unicode
  if (cp >= 0xd800 && cp <= 0xdfff) return 0;         // surrogates
  if (cp == 0xfffe || cp == 0xffff) return 0;
  return len;
}

}  // namespace

std::string xml_escape(const char *text, std::size_t max_size) {
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  const std::size_t size = strnlen(text, max_size);
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < size;) {
    const unsigned char c = p[i];
    if (c >= 0x80) {
      const std::size_t len = utf8_char_length(p + i, size - i);
      if (len == 0) {
        i++;
        continue;
      }
      out.append(text + i, len);
      i += len;
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += char(c);
        break;
    }
    i++;
  }
  return out;
}

game_results claimed_results(const replay &r) {
  game_results g;
  g.score = r.score;
  g.floor = r.floor;
  g.combo = r.combo;
  g.no_combo_floor = r.no_combo_floor;
  g.lost_combo = r.lost_combo;
  for (int i = 0; i < 5; i++) {
    g.ccc[i] = r.ccc[i];
    g.js[i] = r.js[i];
  }
  return g;
}

int count_mismatches(const game_results &claimed, const game_results &actual) {
  int n = (claimed.score != actual.score) + (claimed.floor != actual.floor) + (claimed.combo != actual.combo) +
          (claimed.no_combo_floor != actual.no_combo_floor) + (claimed.lost_combo != actual.lost_combo);
  for (int i = 0; i < 5; i++) n += (claimed.ccc[i] != actual.ccc[i]) + (claimed.js[i] != actual.js[i]);
  return n;
}

void fill_check_record(check_record &record, const game_results &actual) {
  record.actual = actual;
  if (!record.rep) return;
  record.jump_presses = count_presses(*record.rep, 0x10);
  record.left_presses = count_presses(*record.rep, 0x01);
  record.right_presses = count_presses(*record.rep, 0x02);
}

namespace {

// A number as %d would write it. The report's lines are literal text around numbers, so they are
// written piece by piece: a format pass per line was most of a short game's check after the game.
void append_int(std::string &out, int32_t v) {
  char digits[16];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

// `before`, the number, `after`.
void append_int_between(std::string &out, std::string_view before, int32_t v, std::string_view after) {
  out += before;
  append_int(out, v);
  out += after;
}

// One results block; the clock levels and jump sizes are listed where the claim is above 0.
void append_results(std::string &out, const game_results &shown, const game_results &claimed) {
  append_int_between(out, "      <score>", shown.score, "</score>\n");
  append_int_between(out, "      <floor>", shown.floor, "</floor>\n");
  append_int_between(out, "      <combo>", shown.combo, "</combo>\n");
  append_int_between(out, "      <no_combo_floor>", shown.no_combo_floor, "</no_combo_floor>\n");
  append_int_between(out, "      <lost_combo>", shown.lost_combo, "</lost_combo>\n");
  for (int k = 0; k < 5; k++)
    if (claimed.ccc[k] > 0) {
      append_int_between(out, "      <ccc level=\"", k + 1, "\">");
      append_int(out, shown.ccc[k]);
      out += "</ccc>\n";
    }
  for (int k = 0; k < 5; k++)
    if (claimed.js[k] > 0) {
      append_int_between(out, "      <js level=\"", k + 1, "\">");
      append_int(out, shown.js[k]);
      out += "</js>\n";
    }
}

}  // namespace

namespace {

// Where a report goes: into `out`, which is emptied into `stream` (when given) every few
// kilobytes, so that a long game's report is never held whole.
struct report_sink {
  std::string &out;
  std::FILE *stream = nullptr;
  bool written = true;
  void flush() {
    written = std::fwrite(out.data(), 1, out.size(), stream) == out.size() && written;
    out.clear();
  }
  void line_done() {
    if (stream && out.size() >= 4096) flush();
  }
};

void emit_check_report(const check_record &record, const report_options &options, report_sink &sink) {
  std::string &out = sink.out;
  static const replay empty{};
  const replay &r = record.rep ? *record.rep : empty;
  const game_results claimed = claimed_results(r);
  const bool matches = !record.unfinished && count_mismatches(claimed, record.actual) == 0;
  const char *result_line = matches ? "  <result>match</result>\n" : "  <result>mismatch</result>\n";

  out += "<skrcheck_results file_status=\"ok\" header=\"";
  out += xml_escape(r.magic, REPLAY_MAGIC_SIZE);
  out += "\" date=\"";
  out += xml_escape(r.date, REPLAY_DATE_SIZE);
  out += "\">\n";
  if (options.tiny) {
    out += result_line;
    out += "</skrcheck_results>\n";
    return;
  }

  out += "  <player>\n    <name>";
  out += xml_escape(r.name, REPLAY_NAME_SIZE);
  out += "</name>\n  </player>\n  <game>\n    <comment>";
  out += xml_escape(r.comment, REPLAY_COMMENT_SIZE);
  out += "</comment>\n    <settings>\n";
  append_int_between(out, "      <floor_shrink>", r.floor_shrink, "</floor_shrink>\n");
  append_int_between(out, "      <floor_size>", r.floor_size, "</floor_size>\n");
  append_int_between(out, "      <speed_increase>", r.speed_increase, "</speed_increase>\n");
  append_int_between(out, "      <start_speed>", r.start_speed, "</start_speed>\n");
  append_int_between(out, "      <gravity>", r.gravity, "</gravity>\n");
  append_int_between(out, "      <rejump>", r.rejump, "</rejump>\n");
  out += "    </settings>\n  </game>\n";

  out += "  <results>\n    <claimed_results>\n";
  append_results(out, claimed, claimed);
  out += "    </claimed_results>\n    <actual_results>\n";
  append_results(out, record.actual, claimed);
  out += "    </actual_results>\n";
  if (options.combos) {
    out += "    <combos>\n";
    for (const check_combo &c : record.combos) {
      out += "      <combo start=\"";
      append_int(out, c.start);
      out += "\" end=\"";
      append_int(out, c.end);
      out += "\">";
      append_int(out, c.floors);
      out += "</combo>\n";
      sink.line_done();
    }
    out += "    </combos>\n";
  }
  if (options.jumps) {
    out += "    <jumps>\n";
    for (const check_sequence &s : record.sequences) {
      out += "      <sequence dist=\"";
      append_int(out, s.dist);
      out += "\" start=\"";
      append_int(out, s.start);
      out += "\">";
      append_int(out, s.count);
      out += "</sequence>\n";
      sink.line_done();
    }
    out += "    </jumps>\n";
  }
  out += "  </results>\n";

  if (options.keys) {
    append_int_between(out, "  <keys>\n    <left>", record.left_presses, "</left>\n");
    append_int_between(out, "    <right>", record.right_presses, "</right>\n");
    append_int_between(out, "    <jump>", record.jump_presses, "</jump>\n  </keys>\n");
  }
  if (options.samples) {
    out += "  <sd>\n";
    const int samples = r.sample_count < 0 ? 0 : r.sample_count > REPLAY_SAMPLES ? REPLAY_SAMPLES : r.sample_count;
    for (int i = 0; i < samples; i++) {
      append_format(out, "    <entry clk=\"%2.2f\" qpc=\"%2.2f\" tme=\"%2.2f\" dns=\"%2.2f\" flr=\"%d\" />\n",
             double(r.clk[i]), double(r.qpc[i]), double(r.tme[i]), double(r.dns[i]), truncate_to_int(r.flr[i]));
      sink.line_done();
    }
    out += "  </sd>\n";
  }
  // A game the check had to give up on has no result to compare; say so rather than let two
  // blocks of unfinished numbers look alike.
  if (record.unfinished) out += result_line;
  out += "</skrcheck_results>\n";
}

}  // namespace

std::string build_check_report(const check_record &record, const report_options &options) {
  // Room for the whole report at once: grown by doubling, a long game's report would touch about
  // three times its size in fresh memory. Lines are sized for six-digit ticks; a longer report
  // still grows as usual.
  std::string out;
  out.reserve(4096 + 64 * (record.combos.size() + record.sequences.size()) +
              (options.samples ? 128 * REPLAY_SAMPLES : 0));
  report_sink sink{out};
  emit_check_report(record, options, sink);
  return out;
}

bool write_check_report(const check_record &record, const report_options &options, std::FILE *stream) {
  // A process that checks one file pays for each fresh page of memory it touches, and a long
  // game's report runs to dozens of them: this one goes out a few kilobytes at a time instead.
  std::string out;
  out.reserve(8192);
  report_sink sink{out, stream};
  emit_check_report(record, options, sink);
  sink.flush();
  return sink.written;
}

// A caller reads the error line as one line and maps it back to the file it named, so the name
// is written reversibly rather than cleaned: line breaks and other control bytes as character
// references (&#10;, &#1;), and each byte that is not part of valid UTF-8 (or of an XML
// character) as &#xDC80; to &#xDCFF;, the byte plus DC00 as decoders that carry undecodable
// bytes through text spell them. No valid name can print either form (its '&' would be &amp;,
// and UTF-8 holds no DCxx), so two different names never print alike, while a valid name prints
// as it always did.
static std::string one_line_name(const std::string &name) {
  const auto *p = reinterpret_cast<const unsigned char *>(name.c_str());
  const std::size_t size = strnlen(name.c_str(), name.size());
  std::string shown;
  shown.reserve(size);
  char reference[16];
  for (std::size_t i = 0; i < size;) {
    const unsigned char c = p[i];
    if (c >= 0x80) {
      if (const std::size_t len = utf8_char_length(p + i, size - i)) {
        shown.append(name, i, len);
        i += len;
      } else {
        std::snprintf(reference, sizeof reference, "&#x%X;", 0xdc00u + c);
        shown += reference;
        i++;
      }
      continue;
    }
    switch (c) {
      case '&': shown += "&amp;"; break;
      case '<': shown += "&lt;"; break;
      case '>': shown += "&gt;"; break;
      case '"': shown += "&quot;"; break;
      case '\'': shown += "&apos;"; break;
      default:
        if (c >= 0x20) {
          shown += char(c);
        } else {
          std::snprintf(reference, sizeof reference, "&#%d;", int(c));
          shown += reference;
        }
        break;
    }
    i++;
  }
  return shown;
}

std::string check_error_line(const std::string &file_name) {
  return "<skrcheck_results status=\"error\">" + one_line_name(file_name_without_folder(file_name)) +
         "</skrcheck_results>\n";
}

std::string check_file_line(const std::string &file_name) {
  return "<skrcheck_file>" + one_line_name(file_name) + "</skrcheck_file>\n";
}
