// The modal message box: a title, an optional line of text, and when asked the yes and no buttons.
#pragma once

#include <allegro.h>

#include <string>

#include "ui/screen.h"

inline constexpr int POPUP_YES = -1;
inline constexpr int POPUP_NO = 0;

struct popup_state {
  std::string title;
  std::string text;   // empty: no text line
  bool ask = false;   // draw the yes and no buttons
  bool hint = false;  // draw the "press Enter" hint
  int answer = POPUP_NO;
  enum class phase { wait_release, open, closing } at = phase::wait_release;
};

// A popup as it opens: the answer no, waiting for every key to be let go.
popup_state popup_open(const char *title, const char *text, bool ask, bool hint);

// One tick. True when the popup has closed; the answer is then in s.answer.
bool popup_step(popup_state &s, const screen_input &in);

// The popup over whatever the buffer holds: darkened, the panel, texts and buttons. data is the
// main datafile.
void draw_popup(const popup_state &s, BITMAP *buffer, DATAFILE *data);

// Runs a popup over the picture last composed in back_buffer and restores it afterwards. Returns
// POPUP_YES or POPUP_NO; callers that do not ask ignore it.
int popup(DATAFILE *data, controls &player, controls &menu, const char *title, const char *text, bool ask,
          bool hint);
