/*
 * Builds every HTML page of the site as a string from a view struct filled by the routes. Small
 * helpers produce the shared pieces (links, times, board and run tables, pager, video notice), and
 * layout wraps each body in the common head, header and footer. Text from the store goes through
 * html_text, with path_segment first inside link paths, while fixed literals and numbers are
 * inserted as they are. Board titles come from a table parallel to BOARD_NAMES, and board_title
 * also names the daily boards.
 */
#include "server/pages.h"

#include <array>

#include "server/boards.h"
#include "server/page_html.h"

namespace {

// Index i is the title of BOARD_NAMES[i]; the two arrays must keep the same order and length.
const std::array<const char *, BOARD_COUNT> BOARD_TITLES = {
    "Wynik",           "Najlepsze combo",  "Najwyższy poziom", "Największe stracone combo", "Poziom bez combo",
    "Poziom zegara 1", "Poziom zegara 2",  "Poziom zegara 3",  "Poziom zegara 4",           "Poziom zegara 5",
    "Pojedyncze skoki", "Podwójne skoki", "Potrójne skoki",   "Poczwórne skoki",           "Pięciokrotne skoki"};

std::string num(int64_t v) { return std::to_string(v); }

// "2026-12-14 04:32" (UTC) of a time in milliseconds, kept on one line.
std::string when(int64_t ms) {
  // The full text goes into the datetime attribute; the visible part keeps characters 0–9 and
  // 11–15, dropping the separator and anything after the minutes.
  const std::string t = time_text(ms);
  return "<time datetime=\"" + t + "\">" + t.substr(0, 10) + " " + t.substr(11, 5) + "</time>";
}

// A day (already HTML) that a narrow screen must not break at its hyphens.
std::string day_span(const std::string &day) { return "<time datetime=\"" + day + "\">" + day + "</time>"; }

// The href is percent-encoded first and then escaped; the visible name is only escaped.
std::string player_link(const std::string &name) {
  return "<a href=\"/players/" + html_text(path_segment(name)) + "\">" + html_text(name) + "</a>";
}

std::string run_link(int64_t id) { return "<a href=\"/runs/" + num(id) + "\">#" + num(id) + "</a>"; }

// The page around a body; `title` is already HTML.
std::string layout(const std::string &title, const std::string &body) {
  std::string out;
  out.reserve(body.size() + 1200);
  out += "<!DOCTYPE html>\n<html lang=\"pl\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  out += title;
  out += " · Skyhop Online</title>\n<link rel=\"stylesheet\" href=\"/static/skyhop.css\">\n"
         "<link rel=\"icon\" type=\"image/png\" href=\"/static/skoczek.png\">\n</head>\n<body>\n"
         "<header class=\"top\"><a class=\"logo\" href=\"/\"><img src=\"/static/skoczek.png\" alt=\"\" width=\"32\" "
         "height=\"32\">Skyhop Online</a>\n<nav><a href=\"/boards/score\">Tablice</a> <a href=\"/upload\">Wyślij "
         "przejście</a></nav></header>\n<main>\n";
  out += body;
  out += "</main>\n<footer class=\"floor\"><p>Skyhop Online · każde miejsce to wynik, który serwer rozegrał sam</p>"
         "</footer>\n</body>\n</html>\n";
  return out;
}

// A board's rows as a table; `caption` is already HTML.
std::string board_table(const std::string &caption, const board_page &page, const char *empty) {
  // `empty` is inserted without escaping; every caller passes a fixed message.
  if (page.rows.empty()) return "<p class=\"empty\">" + std::string(empty) + "</p>\n";
  std::string out = "<table class=\"board\">\n<caption>" + caption +
                    "</caption>\n<thead><tr><th scope=\"col\">Miejsce</th><th scope=\"col\">Gracz</th>"
                    "<th scope=\"col\" class=\"num\">Wynik</th><th scope=\"col\" class=\"wide\">Kiedy (UTC)</th>"
                    "<th scope=\"col\">Przejście</th></tr></thead>\n<tbody>\n";
  for (const board_row &r : page.rows) {
    out += "<tr><td class=\"place\">" + num(r.place) + "</td><td class=\"name\">" + player_link(r.name) +
           "</td><td class=\"num value\">" + num(r.value) + "</td><td class=\"wide\">" + when(r.received_ms) +
           "</td><td class=\"run\">" + run_link(r.run) + "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n";
  return out;
}

// `with_name` adds the player column; a player's own page leaves it out.
std::string runs_table(const std::string &caption, const std::vector<stored_run> &runs, bool with_name) {
  if (runs.empty()) return "<p class=\"empty\">Nie ma jeszcze żadnego przejścia.</p>\n";
  std::string out = "<table class=\"runs\">\n<caption>" + caption + "</caption>\n<thead><tr><th scope=\"col\">Przejście</th>";
  if (with_name) out += "<th scope=\"col\">Gracz</th>";
  out += "<th scope=\"col\" class=\"num\">Wynik</th><th scope=\"col\" class=\"num\">Poziom</th>"
         "<th scope=\"col\" class=\"num wide\">Combo</th><th scope=\"col\" class=\"wide\">Kiedy (UTC)</th></tr></thead>\n<tbody>\n";
  for (const stored_run &r : runs) {
    out += "<tr><td class=\"run\">" + run_link(r.id) + "</td>";
    if (with_name) out += "<td class=\"name\">" + player_link(r.name) + "</td>";
    out += "<td class=\"num value\">" + num(r.results.score) + "</td><td class=\"num\">" + num(r.results.floor) +
           "</td><td class=\"num wide\">" + num(r.results.combo) + "</td><td class=\"wide\">" + when(r.received_ms) +
           "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n";
  return out;
}

// An empty board still has one page; otherwise this is ceiling division, so total = PAGE_ROWS + 1
// gives 2 pages.
int64_t page_count(int64_t total) { return total <= 0 ? 1 : (total + PAGE_ROWS - 1) / PAGE_ROWS; }

// Previous and next page links of a paged list at `base` (already HTML).
std::string pager(const std::string &base, int64_t page, bool more) {
  // A single page gets no pager at all.
  if (page <= 1 && !more) return "";
  std::string out = "<nav class=\"pager\">";
  // Example: page 3 with more rows links back to ?strona=2 and forward to ?strona=4; going back to
  // page 1 uses the bare base URL, which page_param reads as page 1.
  if (page > 1)
    out += "<a rel=\"prev\" href=\"" + base + (page == 2 ? std::string() : "?strona=" + num(page - 1)) +
           "\">← Poprzednia</a> ";
  out += "<span>strona " + num(page) + "</span>";
  if (more) out += " <a rel=\"next\" href=\"" + base + "?strona=" + num(page + 1) + "\">Następna →</a>";
  out += "</nav>\n";
  return out;
}

// The board and page a place is shown on.
std::string place_link(const std::string &board, int64_t place) {
  // Daily boards link to /daily/<day> (the part after DAILY_PREFIX); the others link to
  // /boards/<name>.
  std::string href;
  if (board.starts_with(DAILY_PREFIX)) href = "/daily/" + board.substr(std::char_traits<char>::length(DAILY_PREFIX));
  else href = "/boards/" + board;
  // The page that holds a place: place PAGE_ROWS is on page 1, place PAGE_ROWS + 1 on page 2.
  const int64_t page = (place - 1) / PAGE_ROWS + 1;
  if (page > 1) href += "?strona=" + num(page);
  return "<a href=\"" + html_text(href) + "\">" + html_text(board_title(board)) + "</a>";
}

std::string settings_rows(const game_settings &s) {
  const std::pair<const char *, int32_t> rows[] = {
      {"Kurczenie pięter", s.floor_shrink}, {"Szerokość pięter", s.floor_size}, {"Prędkość na starcie", s.start_speed},
      {"Przyspieszanie", s.speed_increase}, {"Grawitacja", s.gravity},         {"Ponowny skok", s.rejump}};
  std::string out;
  for (const auto &[label, value] : rows)
    out += "<tr><th scope=\"row\">" + std::string(label) + "</th><td class=\"num\">" + num(value) + "</td></tr>\n";
  return out;
}

std::string video_part(const run_view &v) {
  const std::string id = num(v.run.id);
  // Each state gets its own paragraph or player; no_game, and any value not listed, falls through
  // to the message after the switch.
  switch (v.video) {
    case video_state::ready:
      return "<video controls preload=\"metadata\" width=\"640\" height=\"480\" src=\"/runs/" + id +
             "/video.webm\">Twoja przeglądarka nie odtwarza WebM: <a href=\"/runs/" + id +
             "/video.webm\">pobierz film</a>.</video>\n";
    case video_state::waiting:
      return "<p class=\"note\">Film jest w przygotowaniu. Odśwież stronę za chwilę.</p>\n";
    case video_state::busy:
      return "<p class=\"note\">Film jest w przygotowaniu: kolejka jest teraz pełna, więc serwer zajmie się nim "
             "przy następnych odwiedzinach.</p>\n";
    case video_state::too_long:
      // Ticks divided by 50 give seconds, so 9000 ticks read as 180 s.
      return "<p class=\"note\">Filmu nie ma: gra trwa " + num(v.ticks / 50) + " s, a serwer nagrywa gry do " +
             num(v.max_video_ticks / 50) + " s.</p>\n";
    case video_state::failed:
      return "<p class=\"note\">Filmu nie udało się nagrać.</p>\n";
    case video_state::no_game:
      break;
  }
  return "<p class=\"note\">Filmu nie ma: obok serwera nie zainstalowano gry, która go nagrywa.</p>\n";
}

}  // namespace

// A known board gets its title from BOARD_TITLES, a daily board becomes "Dzienna <day>", and any
// other name is returned as it is; callers escape the result.
std::string board_title(const std::string &board) {
  for (int i = 0; i < BOARD_COUNT; i++)
    if (board == BOARD_NAMES[std::size_t(i)]) return BOARD_TITLES[std::size_t(i)];
  if (board.starts_with(DAILY_PREFIX)) return "Dzienna " + board.substr(std::char_traits<char>::length(DAILY_PREFIX));
  return board;
}

std::string render_home(const home_view &v) {
  std::string b;
  b += "<h1>Skyhop Online</h1>\n<p class=\"lead\">Serwer sam rozgrywa każde przesłane przejście od nowa, klawisz po "
       "klawiszu, i wpisuje je na tablice tylko wtedy, gdy wszystkie piętnaście wyników zgadza się z "
       "zapisanymi w pliku.</p>\n";
  // The day is escaped once and reused in the text and in both link paths.
  const std::string day = html_text(v.today);
  b += "<section>\n<h2>Dzienna wspinaczka " + day_span(day) + "</h2>\n";
  b += board_table("Pierwsza dwudziestka dnia " + day_span(day), v.daily,
                   "Dziś nikt jeszcze nie wspiął się na dzienną wieżę.");
  b += "<p class=\"links\"><a href=\"/daily/" + day + "\">Cała tablica dnia</a>";
  // The ghost download is offered only when the day has at least one run.
  if (!v.daily.rows.empty())
    b += " <a download href=\"/api/daily/" + day + "/ghost\">Pobierz ducha dnia (.skr)</a>";
  b += "</p>\n</section>\n<section>\n<h2>Najlepsze wyniki wszech czasów</h2>\n";
  b += board_table("Pierwsza dziesiątka: wynik", v.score, "Na tablicy nie ma jeszcze nikogo.");
  b += "<p class=\"links\"><a href=\"/boards/score\">Cała tablica</a></p>\n</section>\n<section>\n"
       "<h2>Ostatnio sprawdzone przejścia</h2>\n";
  b += runs_table("Najnowsze przejścia", v.latest, true);
  b += "</section>\n";
  return layout("Start", b);
}

std::string render_board(const board_view &v) {
  const std::string title = html_text(board_title(v.board));
  std::string b = "<h1>" + title + "</h1>\n<nav class=\"boards\" aria-label=\"Tablice\">";
  for (int i = 0; i < BOARD_COUNT; i++) {
    const std::string name = BOARD_NAMES[std::size_t(i)];
    // Board names and titles come from the fixed arrays, so they go in unescaped; the current
    // board gets aria-current, which the stylesheet highlights.
    b += "<a href=\"/boards/" + name + "\"" + (name == v.board ? " aria-current=\"page\"" : "") + ">" +
         BOARD_TITLES[std::size_t(i)] + "</a> ";
  }
  b += "</nav>\n";
  // A next page exists only while the current page is below the page count worked out from the
  // board's total.
  const int64_t pages = page_count(v.rows.total);
  b += board_table(title + " · strona " + num(v.page) + " z " + num(pages) + " · graczy: " + num(v.rows.total), v.rows,
                   "Na tej stronie tablicy nie ma nikogo.");
  b += pager("/boards/" + html_text(v.board), v.page, v.page < pages);
  return layout(title, b);
}

std::string render_day(const day_view &v) {
  const std::string day = html_text(v.day);
  std::string b = "<h1>Dzienna wspinaczka " + day_span(day) + "</h1>\n<nav class=\"days\"><a rel=\"prev\" href=\"/daily/" +
                  html_text(v.previous) + "\">← " + html_text(v.previous) + "</a>";
  // The next-day link appears only when the route filled it, which it does for days before today.
  if (!v.next.empty()) b += " <a rel=\"next\" href=\"/daily/" + html_text(v.next) + "\">" + html_text(v.next) + " →</a>";
  b += "</nav>\n";
  // The ghost link appears only on the first page of a day that has runs.
  if (!v.rows.rows.empty() && v.page == 1)
    b += "<p><a download href=\"/api/daily/" + day +
         "/ghost\">Pobierz ducha dnia (.skr)</a>: najlepsze przejście dnia, do ścigania się z nim w grze.</p>\n";
  const int64_t pages = page_count(v.rows.total);
  b += board_table("Tablica dnia " + day + " · strona " + num(v.page) + " z " + num(pages) + " · graczy: " +
                       num(v.rows.total),
                   v.rows, "Tego dnia nikt nie wspiął się na dzienną wieżę.");
  b += pager("/daily/" + day, v.page, v.page < pages);
  return layout("Dzienna " + day, b);
}

std::string render_player(const player_view &v) {
  const std::string name = html_text(v.name);
  std::string b = "<h1>Gracz <span class=\"player\">" + name + "</span></h1>\n";
  if (!v.bests.empty()) {
    b += "<table class=\"bests\">\n<caption>Najlepsze wyniki na tablicach</caption>\n<thead><tr><th scope=\"col\">"
         "Tablica</th><th scope=\"col\" class=\"num\">Wynik</th><th scope=\"col\" class=\"num\">Miejsce</th>"
         "<th scope=\"col\">Przejście</th></tr></thead>\n<tbody>\n";
    for (const player_best &best : v.bests)
      b += "<tr><td class=\"board\">" + place_link(best.board, best.place) + "</td><td class=\"num value\">" +
           num(best.value) + "</td><td class=\"num place\">" + num(best.place) + "</td><td class=\"run\">" +
           run_link(best.run) + "</td></tr>\n";
    b += "</tbody>\n</table>\n";
  }
  b += runs_table("Wszystkie przejścia, od najnowszego", v.runs, false);
  // The player's pager base is percent-encoded like player_link, so later pages reach the same
  // name.
  b += pager("/players/" + html_text(path_segment(v.name)), v.page, v.more);
  return layout(name, b);
}

std::string render_run(const run_view &v) {
  const stored_run &r = v.run;
  const std::string id = num(r.id);
  std::string b = "<h1>Przejście #" + id + "</h1>\n<p class=\"lead\">" + player_link(r.name) + " · " +
                  when(r.received_ms) + " UTC · " + num(v.ticks / 50) + " s gry</p>\n";
  // A hidden run is still shown, with a note that it was taken off the boards.
  if (r.hidden) b += "<p class=\"note\">To przejście zostało zdjęte z tablic przez operatora serwera.</p>\n";
  if (!r.comment.empty()) b += "<blockquote class=\"comment\">" + html_text(r.comment) + "</blockquote>\n";
  b += "<section>\n<h2>Film</h2>\n" + video_part(v) + "<p class=\"links\"><a download href=\"/api/runs/" + id +
       "/replay\">Pobierz powtórkę (.skr)</a></p>\n</section>\n";

  b += "<section class=\"cols\">\n<table class=\"results\">\n<caption>Wyniki i deklaracje</caption>\n<thead><tr>"
       "<th scope=\"col\">Tablica</th><th scope=\"col\" class=\"num\">Deklaracja</th><th scope=\"col\" class=\"num\">"
       "Wynik serwera</th></tr></thead>\n<tbody>\n";
  for (int i = 0; i < BOARD_COUNT; i++) {
    const int32_t claimed = board_value(v.claims, i), actual = board_value(r.results, i);
    // A row whose claim and server result differ gets the `differs` class, which the stylesheet
    // highlights.
    b += std::string("<tr") + (claimed != actual ? " class=\"differs\"" : "") + "><th scope=\"row\">" +
         BOARD_TITLES[std::size_t(i)] + "</th><td class=\"num\">" + num(claimed) + "</td><td class=\"num\">" +
         num(actual) + "</td></tr>\n";
  }
  b += "</tbody>\n</table>\n";

  // is_classic decides the rules label; the individual settings and the seed follow.
  b += "<table class=\"rules\">\n<caption>Zasady i ziarno</caption>\n<tbody>\n<tr><th scope=\"row\">Zasady</th><td class=\"num\">" +
       std::string(is_classic(r.settings) ? "klasyczne" : "własne") + "</td></tr>\n" + settings_rows(r.settings) +
       "<tr><th scope=\"row\">Ziarno</th><td class=\"num\">" + num(r.seed) + "</td></tr>\n</tbody>\n</table>\n";

  b += "<table class=\"places\">\n<caption>Miejsca tego przejścia</caption>\n<thead><tr><th scope=\"col\">Tablica</th>"
       "<th scope=\"col\" class=\"num\">Miejsce</th></tr></thead>\n<tbody>\n";
  if (v.places.empty()) b += "<tr><td colspan=\"2\">Na żadnej tablicy.</td></tr>\n";
  for (const run_place &p : v.places)
    b += "<tr><td class=\"board\">" + place_link(p.board, p.place) + "</td><td class=\"num place\">" + num(p.place) +
         "</td></tr>\n";
  b += "</tbody>\n</table>\n</section>\n";

  b += "<section>\n<h2>Raport sprawdzenia</h2>\n<p>Tak, jak wypisuje go <code>skyhop-check -all</code>.</p>\n";
  // The rest of a run's page stays under 12 KB whatever its texts hold.
  constexpr std::size_t REPORT_HTML_BUDGET = 28 * 1024;
  const std::string report = html_text(v.report);
  // The budget is measured on the escaped text, which can be longer than the raw report; over
  // budget, the page links to check.txt and states the raw size in whole KB, for example 40,000
  // bytes → 39 KB.
  if (report.size() <= REPORT_HTML_BUDGET) b += "<pre class=\"report\">" + report + "</pre>\n";
  else
    b += "<p>Raport jest za długi na tę stronę (" + num(int64_t(v.report.size() / 1024)) + " KB): <a href=\"/runs/" +
         id + "/check.txt\">cały raport</a>.</p>\n";
  b += "</section>\n";
  return layout("Przejście #" + id, b);
}

std::string render_upload(const upload_view &v) {
  std::string b = "<h1>Wyślij przejście</h1>\n";
  // The refusal block escapes the file name, the reason and the service's detail; the detail is
  // shown only when present and is marked as English.
  if (v.refused)
    b += "<p class=\"refused\" role=\"alert\">Serwer nie przyjął pliku <span class=\"file\">" + html_text(v.file_name) +
         "</span>: " + html_text(v.why) +
         (v.reason.empty() ? std::string() : " <span class=\"reason\" lang=\"en\">(" + html_text(v.reason) + ")</span>") +
         "</p>\n";
  // The token field's minlength, maxlength and pattern repeat the rule that the POST handler's
  // valid_token enforces; the browser check only saves a round trip.
  b += "<p>Gra zapisuje każde przejście jako plik <code>.skr</code>. Jeśli grałeś bez sieci, wyślij go tutaj. Serwer "
       "rozegra je od nowa i wpisze na tablice pod imieniem z pliku.</p>\n"
       "<form class=\"upload\" method=\"post\" action=\"/upload\" enctype=\"multipart/form-data\">\n"
       "<p><label for=\"replay\">Plik powtórki (.skr)</label><br><input id=\"replay\" name=\"replay\" type=\"file\" "
       "accept=\".skr\" required></p>\n"
       "<p><label for=\"token\">Żeton gracza</label><br><input id=\"token\" name=\"token\" type=\"password\" "
       "autocomplete=\"off\" minlength=\"22\" maxlength=\"64\" pattern=\"[A-Za-z0-9_\\-]+\" required></p>\n"
       "<p><button type=\"submit\">Wyślij</button></p>\n</form>\n"
       "<p class=\"note\">Żeton (od 22 do 64 znaków A–Z a–z 0–9 _ -) to ten sam, którego gra używa dla twojego "
       "imienia: kto go zna, może wysyłać przejścia pod tym imieniem.</p>\n";
  return layout("Wyślij przejście", b);
}

std::string render_error(int status, const std::string &message) {
  // Only 404 gets its own title; every other status shares the generic one, and the status number
  // is added to the page title.
  const std::string title = status == 404 ? "Nie ma takiej strony" : "Coś poszło nie tak";
  std::string b = "<div class=\"fall\"><img src=\"/static/skoczek.png\" alt=\"\" width=\"64\" height=\"64\"></div>\n"
                  "<h1>" + title + "</h1>\n<p class=\"lead\">" + html_text(message) + "</p>\n"
                  "<p class=\"links\"><a href=\"/\">Wróć na start</a></p>\n";
  return layout(title + " (" + num(status) + ")", b);
}
