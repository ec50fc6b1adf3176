// Every menu table of the game with the option values its items point at. One menu_tree lives
// for the whole run; its items point into it, into the settings and into the game's key
// bindings, so it is made once in place and never copied.
#pragma once

#include <array>

#include "base/config.h"
#include "base/controls.h"
#include "profile/profile.h"
#include "ui/menu.h"

// The option values the menus change. The sliders and choices are copied to the settings and the
// profile by the title screen; the switches and keys are the settings themselves.
struct option_values {
  menu_choice start_speed;  // "Szybkosc"
  menu_choice floor_size;   // "Poziomy"
  menu_choice gravity;      // "Grawitacja"
  menu_choice stars;        // "Gwiazki"
  menu_choice ghost;        // "Duch": 0 shown, 1 hidden (kept in its own file, not the settings)
  menu_choice online;       // "Online": 0 on, 1 off (kept in online.cfg, not the settings)
  menu_slider sound;        // "Dzwiek"
  menu_slider music;        // "Muzyka\"
  menu_start_floor start_floor;
  menu_character character;
};

struct menu_tree {
  std::array<menu_item, 7> main;
  std::array<menu_item, 4> play;
  std::array<menu_item, 5> custom_game;
  std::array<menu_item, 3> profile;
  std::array<menu_item, 5> options;
  std::array<menu_item, 3> online;
  std::array<menu_item, 6> graphics;
  std::array<menu_item, 3> sound;
  std::array<menu_item, 6> controls_menu;
  std::array<menu_item, 5> after_game;
  option_values values;

  menu_tree() = default;
  menu_tree(const menu_tree &) = delete;
  menu_tree &operator=(const menu_tree &) = delete;
};

// Where the main menu stands on the title screen.
inline constexpr int MAIN_MENU_X = 355;
inline constexpr int MAIN_MENU_Y = 285;

// Fills every table and the value lists. Switch and key items point at cfg and player.
void menu_tree_init(menu_tree &tree, config &cfg, controls &player);

// Start-up "Setting menu values": the choices and sliders from the settings, the start-floor
// limit from the profile with the chosen floor clamped to it, and the character selection.
void menu_values_from_config(menu_tree &tree, const config &cfg, profile &p, int character_index,
                             int character_max_index);

// A loaded profile's options into the menu (sliders, stars, character, start floor).
void menu_values_from_profile(menu_tree &tree, const profile &p, int character_index);
