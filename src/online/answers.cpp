/*
 * Turns the score server's HTTP status and JSON body into upload and board results, and an upload
 * result into the player's message line. read_upload_answer sorts by status first and parses the
 * body only for statuses the server answers with JSON. Any missing or mistyped member leaves the
 * default kind::garbage. keep_in_outbox and upload_message only read that outcome.
 * read_board_answer sets ok only after every row passes.
 */
#include "online/answers.h"

#include "online/json_reader.h"

namespace {

// An absent key gives no value, the same as a member whose whole() gives none.
std::optional<int64_t> whole_member(const json_value &v, const char *key) {
  const json_value *m = v.get(key);
  return m ? m->whole() : std::nullopt;
}

// The server's own words for why it refused a run, as a player would say them.
const char *refusal_words(const std::string &reason) {
  if (reason == "mismatch") return "powtorka nie zgadza sie z wynikiem";
  if (reason == "bad_file") return "plik powtorki jest uszkodzony";
  if (reason == "unfinished") return "gra nie jest skonczona";
  if (reason == "bad_name") return "gra nie ma nazwy gracza";
  if (reason == "too_large") return "plik powtorki jest za duzy";
  if (reason == "bad_token") return "zly klucz gracza";
  return "serwer nie przyjal gry";
}

// Names from the server are a stranger's text: printable ASCII only, bounded.
std::string printable_name(const std::string &s) {
  std::string out;
  for (const char c : s) {
    // Checked before appending, so a 40-character name keeps its first 30, each unprintable byte
    // counted as one '?'.
    if (out.size() >= BOARD_NAME_MAX) break;
    out += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return out;
}

}  // namespace

upload_outcome read_upload_answer(int status, const std::string &body) {
  upload_outcome o;
  if (status == 0) {
    o.what = upload_outcome::kind::unreachable;
    return o;
  }
  if (status == 429) {
    o.what = upload_outcome::kind::busy;
    return o;
  }
  // Any status outside 200, 201, 400, 409, 413 and 422 is server_error, and its body is never
  // parsed.
  if (status >= 500 || (status != 200 && status != 201 && status != 400 && status != 409 && status != 413 &&
                        status != 422)) {
    o.what = upload_outcome::kind::server_error;
    return o;
  }
  const std::optional<json_value> v = parse_json(body);
  if (!v || v->type != json_value::kind::object) return o;  // garbage
  if (status == 200 || status == 201) {
    const auto run = whole_member(*v, "run");
    const json_value *places = v->get("places");
    const json_value *daily = v->get("daily");
    // daily must be present and either null or whole; a missing member makes the answer garbage
    // rather than meaning "not on the day's board".
    if (!run || !places || places->type != json_value::kind::object || !daily ||
        (daily->type != json_value::kind::null && !daily->whole()))
      return o;
    o.what = upload_outcome::kind::placed;
    o.run = *run;
    o.score_place = whole_member(*places, "score");
    o.floor_place = whole_member(*places, "floor");
    o.daily_place = daily->whole();
    return o;
  }
  const json_value *error = v->get("error");
  if (!error || error->type != json_value::kind::text) return o;
  // Kept to 32 characters; refusal_words maps any unknown word to the general refusal.
  o.reason = error->text.substr(0, 32);
  o.what = status == 409 ? upload_outcome::kind::name_taken : upload_outcome::kind::refused;
  return o;
}

bool keep_in_outbox(const upload_outcome &o) {
  switch (o.what) {
    case upload_outcome::kind::placed:
    case upload_outcome::kind::name_taken:
    // Sending the same bytes again cannot change these outcomes. Every other kind, garbage
    // included, stays to be retried.
    case upload_outcome::kind::refused: return false;
    default: return true;
  }
}

std::string upload_message(const upload_outcome &o, bool daily) {
  using k = upload_outcome::kind;
  switch (o.what) {
    case k::placed: {
      std::string m = "ONLINE:";
      // The day's place appears only for a daily game, ahead of the score or floor place.
      if (daily && o.daily_place) m += " DZIS " + std::to_string(*o.daily_place) + ". MIEJSCE,";
      if (o.score_place) m += " WYNIKI " + std::to_string(*o.score_place) + ". MIEJSCE";
      else if (o.floor_place) m += " WYSOKOSC " + std::to_string(*o.floor_place) + ". MIEJSCE";
      else m += " GRA ZAPISANA NA SERWERZE";
      if (m.back() == ',') m.pop_back();
      return m;
    }
    case k::name_taken: return "ONLINE: TA NAZWA GRACZA JEST JUZ ZAJETA NA SERWERZE";
    case k::refused: return std::string("ONLINE: ODRZUCONO - ") + refusal_words(o.reason);
    case k::busy: return "ONLINE: SERWER ZAJETY - WYSLE POZNIEJ";
    case k::unreachable: return "ONLINE: BRAK POLACZENIA - WYSLE POZNIEJ";
    // Both leave the switch for the shared server-error line below it.
    case k::server_error:
    case k::garbage: break;
  }
  return "ONLINE: BLAD SERWERA - WYSLE POZNIEJ";
}

board_answer read_board_answer(int status, const std::string &body) {
  board_answer b;
  if (status != 200) return b;
  const std::optional<json_value> v = parse_json(body);
  if (!v) return b;
  const auto total = whole_member(*v, "total");
  const json_value *rows = v->get("rows");
  if (!total || !rows || rows->type != json_value::kind::array) return b;
  for (const json_value &r : rows->items) {
    const auto place = whole_member(r, "place");
    const auto value = whole_member(r, "value");
    const json_value *name = r.get("name");
    // One bad row rejects the whole answer; rows already pushed stay, but ok remains false.
    if (!place || !value || !name || name->type != json_value::kind::text) return b;
    b.rows.push_back({*place, printable_name(name->text), *value});
  }
  b.total = *total;
  b.ok = true;
  return b;
}
