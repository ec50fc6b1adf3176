/*
 * Builds and refreshes the game's whole menu tree. menu_tree_init fills every table of a menu_tree
 * in place: items either carry a command, link to a sub-table through that table's storage, or
 * point at a value that left and right change. The values are a choice list, a slider, a start
 * floor, a character, a switch or a key binding. menu_values_from_config then loads the values
 * from the settings at start-up, and menu_values_from_profile reloads them whenever a profile is
 * loaded. Both value loaders clamp what they read into each list's range.
 */
#include "ui/menu_tree.h"

#include <algorithm>
#include <cstddef>

#include "profile/rank.h"
#include "ui/rule_names.h"

namespace {

// Default left, right, flags and value of zero and null fit plain command items that point at
// nothing.
menu_item item(const char *text, int32_t action, int32_t left = 0, int32_t right = 0, int32_t flags = 0,
               void *value = nullptr) {
  return make_menu_item(text, action, left, right, flags, value);
}

// The last item of a table carries MENU_LAST.
template <std::size_t N>
void close_table(std::array<menu_item, N> &table) {
  // Besides closing the table, slot 0 starts out selected, so each menu opens on its first item.
  table[N - 1].flags |= MENU_LAST;
  table[0].flags |= MENU_SELECTED;
}

// A choice of every name in `names`, at `index`.
template <std::size_t N>
menu_choice choice_of(int32_t index, const char *const (&names)[N]) {
  // The check guarantees that c.texts can hold every name; the texts after the N-th stay
  // value-initialized.
  static_assert(N <= MENU_CHOICE_MAX);
  menu_choice c{index, int32_t(N), {}};
  for (std::size_t i = 0; i < N; i++) c.texts[i] = names[i];
  return c;
}

// Example: a choice of 3 names turns a stored 7 into 2 and a stored -1 into 0.
int32_t clamp_index(int32_t v, const menu_choice &c) { return std::clamp(v, 0, c.count - 1); }

}  // namespace

void menu_tree_init(menu_tree &t, config &cfg, controls &player) {
  option_values &v = t.values;
  v.start_speed = choice_of(5, SPEED_NAMES);
  v.floor_size = choice_of(1, FLOOR_SIZE_NAMES);
  v.gravity = choice_of(1, GRAVITY_NAMES);
  v.stars = {0, 3, {"Lots", "Some", "Brak"}};
  v.ghost = {0, 2, {"TAK", "NIE"}};
  v.online = {1, 2, {"TAK", "NIE"}};
  v.sound = {0, 0, 250, 25};
  v.music = {0, 0, 250, 25};
  v.start_floor = {0, 0};
  v.character = {0, 0, nullptr, {}};

  // Sub-menu links take t.play.data() and the like before those tables are filled. This works
  // because each std::array lives at a fixed place inside t, and that is also why the tree is
  // never copied.
  t.main = {item("Graj", CMD_SUBMENU, 0, 0, 0, t.play.data()),
            item("Instrukcje", CMD_INSTRUCTIONS),
            item("Profil", CMD_SUBMENU, 0, 0, 0, t.profile.data()),
            item("Wyniki", CMD_HISCORES),
            item("Powtorka", CMD_REPLAYS),
            item("Opcje", CMD_SUBMENU, 0, 0, 0, t.options.data()),
            item("Wyjdz", CMD_EXIT)};
  t.play = {item("Klasyczna Gra", CMD_PLAY_CLASSIC),
            item("Wlasna Gra", CMD_SUBMENU, 0, 0, 0, t.custom_game.data()),
            item("Wyzwanie Dnia", CMD_PLAY_DAILY),
            item("Wstecz", CMD_BACK)};
  // Left raises the index and right lowers it in every list.
  t.custom_game = {item("Rozpocznij Gre", CMD_PLAY_CUSTOM),
                   item("Szybkosc", 0, CMD_CHOICE_NEXT, CMD_CHOICE_PREV, MENU_CHOICE, &v.start_speed),
                   item("Poziomy", 0, CMD_CHOICE_NEXT, CMD_CHOICE_PREV, MENU_CHOICE, &v.floor_size),
                   item("Grawitacja", 0, CMD_CHOICE_NEXT, CMD_CHOICE_PREV, MENU_CHOICE, &v.gravity),
                   item("Wstecz", CMD_BACK)};
  t.profile = {item("Zobacz Profil", CMD_VIEW_PROFILE), item("Zmien Profil", CMD_CHANGE_PROFILE),
               item("Wstecz", CMD_BACK)};
  t.options = {item("Opcje Grafiki", CMD_SUBMENU, 0, 0, 0, t.graphics.data()),
               item("Opcje Dzwieku", CMD_SUBMENU, 0, 0, 0, t.sound.data()),
               item("Sterowanie", CMD_SUBMENU, 0, 0, 0, t.controls_menu.data()),
               item("Online", CMD_SUBMENU, 0, 0, 0, t.online.data()),
               item("Wstecz", CMD_BACK)};
  t.online = {item("Online", 0, CMD_CHOICE_NEXT, CMD_CHOICE_PREV, MENU_CHOICE, &v.online),
              item("Adres Serwera", CMD_ONLINE_ADDRESS), item("Wstecz", CMD_BACK)};
  t.graphics = {
      item("Postac", 0, CMD_CHARACTER_PREV, CMD_CHARACTER_NEXT, MENU_CHARACTER, &v.character),
      item("Poziom Startowy", 0, CMD_START_FLOOR_DOWN, CMD_START_FLOOR_UP, MENU_START_FLOOR, &v.start_floor),
      item("Gwiazki", 0, CMD_CHOICE_NEXT, CMD_CHOICE_PREV, MENU_CHOICE, &v.stars),
      item("Pelny ekran", CMD_TOGGLE, CMD_TOGGLE, CMD_TOGGLE, MENU_TOGGLE, &cfg.fullscreen),
      item("Duch", 0, CMD_CHOICE_NEXT, CMD_CHOICE_PREV, MENU_CHOICE, &v.ghost),
      item("Wstecz", CMD_BACK)};
  t.sound = {item("Dzwiek", 0, CMD_SLIDER_DOWN, CMD_SLIDER_UP, MENU_SLIDER, &v.sound),
             item("Muzyka\\", 0, CMD_SLIDER_DOWN, CMD_SLIDER_UP, MENU_SLIDER, &v.music),
             item("Wstecz", CMD_BACK)};
  t.controls_menu = {item("LEWO", CMD_BIND_KEY, 0, 0, MENU_KEY, &player.key_left),
                     item("PRAWO", CMD_BIND_KEY, 0, 0, MENU_KEY, &player.key_right),
                     item("SKOK", CMD_BIND_KEY, 0, 0, MENU_KEY, &player.key_jump),
                     item("PAUZA", CMD_BIND_KEY, 0, 0, MENU_KEY, &player.key_pause),
                     item("MultiSkok", CMD_TOGGLE, CMD_TOGGLE, CMD_TOGGLE, MENU_TOGGLE, &cfg.rejump),
                     item("Wstecz", CMD_BACK)};
  t.after_game = {item("Od nowa", CMD_PLAY_CLASSIC), item("Powtorka", CMD_VIEW_REPLAY),
                  item("Zapisz pow.", CMD_SAVE_REPLAY), item("Zobacz Profil", CMD_VIEW_PROFILE),
                  item("Moje Menu", CMD_BACK)};

  close_table(t.main);
  close_table(t.play);
  close_table(t.custom_game);
  close_table(t.profile);
  close_table(t.options);
  close_table(t.online);
  close_table(t.graphics);
  close_table(t.sound);
  close_table(t.controls_menu);
  close_table(t.after_game);
}

void menu_values_from_config(menu_tree &t, const config &cfg, profile &p, int character_index,
                             int character_max_index) {
  option_values &v = t.values;
  // Settings values out of range fall back to the nearest valid index rather than pointing past
  // the names.
  v.start_speed.index = clamp_index(cfg.start_speed, v.start_speed);
  v.floor_size.index = clamp_index(cfg.floor_size, v.floor_size);
  v.gravity.index = clamp_index(cfg.gravity, v.gravity);
  v.stars.index = clamp_index(cfg.stars, v.stars);
  // Slider values are taken as they stand, without clamping.
  v.sound.value = cfg.sound_volume;
  v.music.value = cfg.music_volume;
  // The start-floor limit is computed before the floor itself, from the same profile.
  v.start_floor.max = max_start_floor(p);
  v.start_floor.floor = clamp_start_floor(p);
  // A negative character limit becomes 0, so the clamp below always has a valid range.
  v.character.max_index = std::max(character_max_index, 0);
  v.character.index = std::clamp(character_index, 0, v.character.max_index);
}

// Unlike menu_values_from_config, this keeps the character limit already set and only re-clamps
// the index to it.
void menu_values_from_profile(menu_tree &t, const profile &p, int character_index) {
  option_values &v = t.values;
  v.sound.value = p.sound_volume;
  v.music.value = p.music_volume;
  v.stars.index = clamp_index(p.stars, v.stars);
  v.character.index = std::clamp(character_index, 0, v.character.max_index);
  // The title writes the menu's start floor into the profile on every tick, so the menu must
  // hold this profile's choice before that happens, not the previous profile's.
  v.start_floor.max = max_start_floor(p);
  // Example: with a limit of 4, a stored floor of 9 becomes 4 and -2 becomes 0.
  v.start_floor.floor = std::clamp(p.start_floor, 0, v.start_floor.max);
}
