/*
 * Builds and shows a profile sheet. profile_view_lines lays out the statistics as positioned text
 * lines, and build_profile_paper renders them onto a widened copy of the paper picture with the
 * name and the rank emblem. profile_view_step slides the sheet in over a darkened snapshot once
 * the opening key is released, and slides it out after a jump or any typed key. profile_view runs
 * these in run_screen.
 */
#include "ui/profile_view.h"

#include <algorithm>
#include <cstring>

#include "base/display.h"
#include "base/fixed_text.h"
#include "game/input_flags.h"
#include "media/data_index.h"
#include "media/data_object.h"
#include "profile/rank.h"
#include "profile/stats.h"
#include "ui/slide.h"

namespace {

constexpr int MARGIN = 50;          // the paper bitmap is this much wider and higher than the picture
constexpr int TITLE_X = 75, TITLE_Y = 10;
constexpr int LINE_HEIGHT = 10;
constexpr int LEFT_X = 85, RIGHT_X = 290, TEXT_TOP = 45;
constexpr int EMBLEM_X = 35, EMBLEM_RISE = 140;
constexpr int NEEDS_X = 150, NEEDS_RISE = 120;
const char *const RULE = "-------------------------------------------------------------\n\n";

// Adds the text's lines from y down, one per LINE_HEIGHT; returns the y after its last line
// break (a text ending in "\n" leaves nothing below that).
int add_lines(std::vector<paper_line> &out, int x, int y, const std::string &text) {
  // Example: "a\nb\n" from y 45 gives a at 45 and b at 55 and returns 65; "a\nb" gives the same
  // lines but returns 55.
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      if (start < text.size()) out.push_back({x, y, text.substr(start)});
      return y;
    }
    out.push_back({x, y, text.substr(start, end - start)});
    y += LINE_HEIGHT;
    start = end + 1;
  }
}

}  // namespace

std::vector<paper_line> profile_view_lines(const profile &p, int paper_height) {
  std::vector<paper_line> lines;
  // RULE ends in two breaks, so the columns start 20 below the rule's line.
  const int columns = add_lines(lines, LEFT_X, TEXT_TOP, stats_general(p, "") + RULE);
  const int left_end = add_lines(lines, LEFT_X, columns, stats_scores(p));
  // Scores go in the left column and the clock in the right one, both from the same y.
  const int right_end = add_lines(lines, RIGHT_X, columns, stats_clock(p));
  // The closing rule goes under whichever column ran longer.
  add_lines(lines, LEFT_X, std::max(left_end, right_end), RULE);
  const std::string needs = rank_requirements(p);
  // At the top rank nothing is left to reach.
  if (needs.size() > 1) add_lines(lines, NEEDS_X, paper_height - NEEDS_RISE, "To reach next rank:" + needs + "\n");
  return lines;
}

bitmap_owner build_profile_paper(const profile &p, DATAFILE *data) {
  BITMAP *sheet = data_picture(data, IMG_PROFILE_PAPER);
  // Without the sheet picture or a bitmap, the result is empty and drawing skips the paper.
  if (!sheet) return nullptr;
  bitmap_owner paper(create_bitmap(sheet->w + MARGIN, sheet->h + MARGIN));
  if (!paper) return paper;
  BITMAP *b = paper.get();
  // Filling with the mask colour makes the margin not covered by the sheet transparent when drawn
  // as a sprite.
  clear_to_color(b, bitmap_mask_color(b));
  draw_sprite(b, sheet, MARGIN, 0);
  const std::string name = field_text(p.name);
  textprintf_ex(b, data_font(data, FONT_MENU), TITLE_X, TITLE_Y, -1, -1, "profile: %s", name.c_str());
  FONT *small = data_font(data, FONT_SMALL);
  const int ink = makecol(30, 20, 10);
  for (const paper_line &l : profile_view_lines(p, b->h)) textout_ex(b, small, l.text.c_str(), l.x, l.y, ink, -1);
  // Each rank has its own emblem picture, counted from IMG_RANK_FIRST.
  if (BITMAP *emblem = data_picture(data, IMG_RANK_FIRST + rank_of_profile(p))) draw_sprite(b, emblem, EMBLEM_X, b->h - EMBLEM_RISE);
  return paper;
}

profile_view_state profile_view_open(BITMAP *under, const profile &p, DATAFILE *data) {
  profile_view_state s;
  s.background = copy_picture(under);
  s.paper = build_profile_paper(p, data);
  return s;
}

bool profile_view_step(profile_view_state &s, const screen_input &in) {
  using phase = profile_view_state::phase;
  switch (s.at) {
    case phase::wait_release:
      // The key that opened the view must not close it.
      if (!in.any_action() && !in.held(KEY_SPACE)) s.at = phase::open;
      return false;
    case phase::open:
      s.y = slide(s.y, PROFILE_VIEW_TOP);
      // Opening waits for release; after that, a jump or any typed key starts the way out.
      if ((in.player & ACT_JUMP) || in.keys.typed_count > 0) s.at = phase::closing;
      return false;
    case phase::closing:
      s.y = slide(s.y, PROFILE_VIEW_OUTSIDE);
      // The view ends once y passes 480, and both bitmaps are freed.
      if (s.y > 480) {
        s.at = phase::closed;
        s.background.reset();
        s.paper.reset();
        return true;
      }
      return false;
    case phase::closed:
      return true;
  }
  return true;
}

void draw_profile_view(const profile_view_state &s, BITMAP *buffer) {
  if (s.background) blit(s.background.get(), buffer, 0, 0, 0, 0, buffer->w, buffer->h);
  // Before the opening key is released and after the view closes, only the background is drawn.
  if (s.at == profile_view_state::phase::wait_release || s.at == profile_view_state::phase::closed) return;
  // The dimming eases off as the sheet moves toward PROFILE_VIEW_OUTSIDE.
  const int level = std::clamp((PROFILE_VIEW_OUTSIDE - s.y) / 3, 0, 255);
  if (level > 0) dim_bitmap(buffer, level);
  if (s.paper) draw_sprite(buffer, s.paper.get(), PROFILE_VIEW_X, s.y);
}

int profile_view(const profile &p, DATAFILE *data, controls &player) {
  profile_view_state s = profile_view_open(back_buffer, p, data);
  run_screen(
      {&player, 0, nullptr},
      [&](const screen_input &in) {
        const bool was_waiting = s.at == profile_view_state::phase::wait_release;
        const bool done = profile_view_step(s, in);
        // Keys typed while the opening key was held do not close the view.
        if (was_waiting) clear_keybuf();
        return done ? screen_next::done : screen_next::go_on;
      },
      [&](BITMAP *buffer) { draw_profile_view(s, buffer); });
  clear_keybuf();
  // The view always returns 0.
  return 0;
}
