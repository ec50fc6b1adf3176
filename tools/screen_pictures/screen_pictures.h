// screen_pictures: the game's screens rendered headless from the real datafiles into PNG files,
// for looking at them without playing. Each picture is one function that composes one screen in
// one state into a 640x480 bitmap; a group of screens is a table of such pictures, and main.cpp
// lists the groups. To add a screen, add a function and a row to its group's table.
#pragma once

#include <allegro.h>

#include <string>
#include <vector>

#include "base/config.h"
#include "base/controls.h"
#include "profile/profile.h"
#include "ui/menu.h"
#include "ui/menu_tree.h"
#include "ui/screen.h"
#include "ui/title_screen.h"

// What every picture may use. main() resets it before each picture, so pictures never depend
// on each other's order.
struct picture_context {
  DATAFILE *data = nullptr;  // the main datafile, at 16-bit colour
  config cfg{};
  controls player{};         // the player's key bindings
  menu_tree tree;
  menu_style style;
  profile prof{};            // the current profile: "Ola", a few games played
  title_screen title;
  title_sources src;

  FONT *font_at(int index) const { return static_cast<FONT *>(data[index].dat); }
  BITMAP *picture_at(int index) const { return static_cast<BITMAP *>(data[index].dat); }
};

struct picture {
  const char *name;  // file name without ".png"
  void (*draw)(picture_context &ctx, BITMAP *out);
};

// The groups; each lives in its own file.
std::vector<picture> menu_pictures();
std::vector<picture> score_pictures();
std::vector<picture> profile_pictures();
std::vector<picture> replay_pictures();
std::vector<picture> daily_pictures();
std::vector<picture> viewer_pictures();

// ---- Helpers shared by the groups ------------------------------------------------------------

// A profile record with the name and the options of a new profile.
profile picture_profile(const char *name);

// The title screen as it looks after `ticks` ticks (the welcome band well inside the screen).
void draw_title_after(picture_context &ctx, BITMAP *out, int ticks = 420);

// A menu session on the main menu over the title screen, with one idle tick so input is armed.
void open_main_menu(picture_context &ctx, menu_session &s);
// One tick of the session with the given input, then one idle tick (a key pressed and let go).
void press(menu_session &s, const screen_input &in);
void press_menu_bits(menu_session &s, uint8_t bits, int times = 1);

screen_input bits_input(uint8_t menu_bits);
screen_input key_input(int scancode);
