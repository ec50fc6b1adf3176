/*
 * Turns the joystick state and the bound keys of a controls record into its ACT_* action bits, and
 * builds the joystick map that says which bits each stick direction and button sets. load_joy_map
 * installs the joystick, then joy_map_setup fills joy_map from gamepad.txt or from defaults.
 * read_controls reads joy_map on every sample, and the input_* helpers test the bits it stored.
 */
#include "base/input.h"

#include <allegro.h>

#include <cstdio>
#include <strings.h>

#include "base/log.h"

// Indexed by JOY_UP, JOY_DOWN, JOY_LEFT, JOY_RIGHT and JOY_BUTTON_1 + n; only the low byte of each
// entry is used as action bits.
std::array<int32_t, JOY_MAP_SIZE> joy_map{};
bool joystick_present = false;

namespace {

constexpr int MAX_BUTTONS = 32;

// Scancode 0 and anything from KEY_MAX up count as not held, so an unbound or out-of-range binding
// never indexes key.
bool held(int32_t scancode) { return scancode > 0 && scancode < KEY_MAX && key[scancode]; }

uint8_t low_byte(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }

}  // namespace

void read_controls(controls &c, int joystick_only) {
  uint8_t flags = 0;
  if (c.use_joystick) {
    poll_joystick();
    const JOYSTICK_INFO &pad = joy[0];
    const JOYSTICK_STICK_INFO &stick = pad.stick[0];
    if (stick.axis[1].d1) flags |= low_byte(joy_map[JOY_UP]);
    if (stick.axis[1].d2) flags |= low_byte(joy_map[JOY_DOWN]);
    if (stick.axis[0].d1) flags |= low_byte(joy_map[JOY_LEFT]);
    if (stick.axis[0].d2) flags |= low_byte(joy_map[JOY_RIGHT]);
    // Buttons past the 32nd have no map entry and are ignored.
    for (int i = 0; i < pad.num_buttons && i < MAX_BUTTONS; i++)
      if (pad.button[i].b) flags |= low_byte(joy_map[JOY_BUTTON_1 + i]);
  }
  // With joystick_only nonzero, only the joystick's bits are kept.
  if (joystick_only == 0) flags |= keyboard_action_bits(c, held);
  c.input_flags = flags;
}

bool input_up(const controls &c) { return c.input_flags & ACT_UP; }
bool input_down(const controls &c) { return c.input_flags & ACT_DOWN; }
bool input_left(const controls &c) { return c.input_flags & ACT_LEFT; }
bool input_right(const controls &c) { return c.input_flags & ACT_RIGHT; }
bool input_jump(const controls &c) { return c.input_flags & ACT_JUMP; }
bool input_pause(const controls &c) { return c.input_flags & ACT_PAUSE; }
bool input_select(const controls &c) { return c.input_flags & ACT_SELECT; }
bool input_any(const controls &c) { return c.input_flags & ACT_ANY_BUT_PAUSE; }

uint8_t joy_action_bits(const char *word) {
  if (!word) return 0;
  if (strcasecmp(word, "up") == 0) return ACT_UP;
  if (strcasecmp(word, "down") == 0) return ACT_DOWN;
  if (strcasecmp(word, "left") == 0) return ACT_LEFT;
  if (strcasecmp(word, "right") == 0) return ACT_RIGHT;
  if (strcasecmp(word, "jump") == 0) return ACT_JUMP;
  return 0;
}

void joy_map_defaults() {
  joy_map[JOY_UP] = ACT_UP;
  joy_map[JOY_DOWN] = ACT_DOWN;
  joy_map[JOY_LEFT] = ACT_LEFT;
  joy_map[JOY_RIGHT] = ACT_RIGHT;
  for (int n = 0; n < MAX_BUTTONS; n++) joy_map[JOY_BUTTON_1 + n] = ACT_JUMP;
}

void joy_map_from_config() {
  auto value = [](const char *name) {
    // A missing entry defaults to "nothing", which joy_action_bits maps to 0, so that control sets
    // no bit; an unknown word does the same.
    return joy_action_bits(get_config_string(nullptr, name, "nothing"));
  };
  joy_map[JOY_UP] = value("up");
  joy_map[JOY_LEFT] = value("left");
  joy_map[JOY_RIGHT] = value("right");
  joy_map[JOY_DOWN] = value("down");
  // Config names b1 to b32 fill entries JOY_BUTTON_1 to JOY_BUTTON_1 + 31.
  for (int n = 1; n <= MAX_BUTTONS; n++) {
    char name[8];
    std::snprintf(name, sizeof name, "b%d", n);
    joy_map[JOY_BUTTON_1 + n - 1] = value(name);
  }
}

void load_joy_map(controls &game_controls) {
  // On Linux the library reports success with no device at all; that is no joystick either.
  if (install_joystick(JOY_TYPE_AUTODETECT) != 0 || num_joysticks < 1) {
    if (joystick_driver) remove_joystick();
    log_msg(" no gamepad or joystick found, play with keyboard only");
    return;
  }
  joystick_present = true;
  game_controls.use_joystick = 1;
  log_msg(" gamepad has %d buttons", joy[0].num_buttons);
  joy_map_setup();
}

void joy_map_setup() {
  if (exists("gamepad.txt")) {
    log_msg(" getting values from gamepad.txt");
    // Read it as the current configuration, then put the previous one back, so later
    // configuration writes never land in the player's gamepad file.
    push_config_state();
    set_config_file("gamepad.txt");
    joy_map_from_config();
    pop_config_state();
  } else {
    log_msg(" gamepad.txt is missing, setting defaults");
    joy_map_defaults();
  }
}
