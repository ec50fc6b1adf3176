/*
 * Checks how held input becomes action bits and how gamepad.txt fills the joystick map.
 * read_controls rebuilds input_flags on every call. It reads the bound keys unless joystick_only
 * is set, and, when use_joystick is on, it adds pad 0's stick directions and buttons through
 * joy_map. The input_* predicates then each read a single bit. joy_map_setup loads joy_map from
 * gamepad.txt in the working folder, or sets the defaults when the file is missing, and leaves the
 * current configuration as it was.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "base/controls.h"
#include "base/input.h"
#include "base/log.h"
#include "support/game_run.h"
#include "support/work_dir.h"

namespace fs = std::filesystem;

namespace {

// Pokes the library's key and joystick state directly: with the no-display driver nothing
// else writes them, so the test fully decides what read_controls sees.
class HeldInput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(const_cast<char *>(key), 0, KEY_MAX);
    // Pad 0 and the map are saved before clearing, so TearDown can give later tests the state they
    // had.
    saved_pad_ = joy[0];
    saved_map_ = joy_map;
    std::memset(&joy[0], 0, sizeof joy[0]);
    controls_reset(c_);
  }
  void TearDown() override {
    std::memset(const_cast<char *>(key), 0, KEY_MAX);
    joy[0] = saved_pad_;
    joy_map = saved_map_;
  }
  // Samples afresh and returns only the bits; joystick_only is passed straight to read_controls.
  uint8_t sample(int joystick_only = 0) {
    read_controls(c_, joystick_only);
    return c_.input_flags;
  }
  controls c_;
  JOYSTICK_INFO saved_pad_;
  std::array<int32_t, JOY_MAP_SIZE> saved_map_;
};

TEST_F(HeldInput, EachDefaultKeySetsItsBit) {
  const struct {
    int scancode;
    uint8_t bit;
  } cases[] = {{KEY_LEFT, ACT_LEFT},  {KEY_RIGHT, ACT_RIGHT}, {KEY_UP, ACT_UP},
               {KEY_DOWN, ACT_DOWN},  {KEY_SPACE, ACT_JUMP},  {KEY_ENTER, ACT_SELECT},
               {KEY_P, ACT_PAUSE}};
  for (const auto &k : cases) {
    key[k.scancode] = 1;
    // Each default key held alone gives exactly its own bit.
    EXPECT_EQ(sample(), k.bit) << "scancode " << k.scancode;
    EXPECT_EQ(sample(1), 0) << "joystick only ignores the keyboard";
    key[k.scancode] = 0;
  }
  EXPECT_EQ(sample(), 0) << "sampling has no memory";
}

TEST_F(HeldInput, LeftAndRightTogetherSetBothBits) {
  key[KEY_LEFT] = 1;
  key[KEY_RIGHT] = 1;
  EXPECT_EQ(sample(), ACT_LEFT | ACT_RIGHT);
  // Opposite directions are not cancelled, so both predicates answer true.
  EXPECT_TRUE(input_left(c_));
  EXPECT_TRUE(input_right(c_));
}

TEST_F(HeldInput, RebindingMovesTheBitToTheNewKey) {
  c_.key_jump = KEY_Z;
  key[KEY_SPACE] = 1;
  // The old key stops counting as soon as the binding moves.
  EXPECT_EQ(sample(), 0);
  key[KEY_Z] = 1;
  EXPECT_EQ(sample(), ACT_JUMP);
}

// A stored profile may carry any number; it must never index outside the key array.
TEST_F(HeldInput, OutOfRangeBindingsReadNothing) {
  c_.key_left = -5;
  c_.key_right = KEY_MAX;
  c_.key_jump = 1 << 30;
  // Every key in the array is held, so these three bits stay clear only because out-of-range
  // bindings are not read.
  std::memset(const_cast<char *>(key), 1, KEY_MAX);
  EXPECT_EQ(sample() & (ACT_LEFT | ACT_RIGHT | ACT_JUMP), 0);
}

TEST_F(HeldInput, JoystickAndKeyboardCombine) {
  // The defaults map every button to ACT_JUMP and each stick direction to its own action, as
  // MissingFileGivesDefaults shows.
  joy_map_defaults();
  joy[0].num_buttons = 4;
  joy[0].button[2].b = 1;
  joy[0].stick[0].axis[0].d1 = 1;  // left
  key[KEY_RIGHT] = 1;
  key[KEY_P] = 1;
  // With use_joystick off, only the keyboard counts: right and pause. Once it is on, the pad adds
  // left from the stick and jump from button index 2. Joystick-only sampling then drops the keys
  // again.
  EXPECT_EQ(sample(), ACT_RIGHT | ACT_PAUSE) << "joystick switched off";
  c_.use_joystick = 1;
  EXPECT_EQ(sample(), ACT_LEFT | ACT_RIGHT | ACT_JUMP | ACT_PAUSE);
  EXPECT_EQ(sample(1), ACT_LEFT | ACT_JUMP);
}

TEST_F(HeldInput, StickDirectionsUseTheirMapEntries) {
  c_.use_joystick = 1;
  joy_map.fill(0);
  joy_map[JOY_UP] = ACT_JUMP;
  joy_map[JOY_DOWN] = ACT_DOWN | 0x100;  // only the low byte counts
  joy_map[JOY_LEFT] = ACT_LEFT;
  joy_map[JOY_RIGHT] = ACT_RIGHT;
  JOYSTICK_STICK_INFO &stick = joy[0].stick[0];
  const struct {
    int axis, dir;
    uint8_t bits;
  } cases[] = {{1, 1, ACT_JUMP}, {1, 2, ACT_DOWN}, {0, 1, ACT_LEFT}, {0, 2, ACT_RIGHT}};
  for (const auto &k : cases) {
    (k.dir == 1 ? stick.axis[k.axis].d1 : stick.axis[k.axis].d2) = 1;
    EXPECT_EQ(sample(1), k.bits) << "axis " << k.axis << " dir " << k.dir;
    // Both directions are cleared, so the next case sees only its own.
    stick.axis[k.axis].d1 = stick.axis[k.axis].d2 = 0;
  }
}

// Buttons count only below the joystick's own count, and never past button 32.
TEST_F(HeldInput, ButtonsAboveTheCountAreIgnored) {
  c_.use_joystick = 1;
  joy_map.fill(0);
  // Button i maps to bit i mod 7, so button index 2 gives 1 << 2 when it is pressed.
  for (int i = 0; i < 32; i++) joy_map[JOY_BUTTON_1 + i] = 1 << (i % 7);
  joy[0].num_buttons = 3;
  joy[0].button[3].b = 1;  // button 4 of a 3-button pad
  // Index 3 is not below num_buttons of 3, so its press reads nothing.
  EXPECT_EQ(sample(1), 0);
  joy[0].button[2].b = 1;
  EXPECT_EQ(sample(1), 1 << 2);
}

TEST_F(HeldInput, PauseAloneIsNotAnyKey) {
  const struct {
    uint8_t flags;
    bool any;
  } cases[] = {{0, false}, {ACT_PAUSE, false}, {ACT_PAUSE | ACT_JUMP, true},
               {ACT_LEFT, true}, {ACT_SELECT, true}, {0x80, true}};
  // input_any is true when any bit other than ACT_PAUSE is set, even the unnamed top bit 0x80.
  for (const auto &k : cases) {
    c_.input_flags = k.flags;
    EXPECT_EQ(input_any(c_), k.any) << int(k.flags);
  }
  // A held pause key sets its bit, yet it still does not count as any key.
  key[KEY_P] = 1;
  sample();
  EXPECT_TRUE(input_pause(c_));
  EXPECT_FALSE(input_any(c_));
}

TEST_F(HeldInput, PredicatesReadTheirOwnBit) {
  bool (*const predicates[])(const controls &) = {input_left, input_right, input_up, input_down,
                                                  input_jump, input_select, input_pause};
  // The predicates are listed in bit order, left as bit 0 through pause as bit 6, so predicate p
  // must answer only for 1 << p.
  for (int bit = 0; bit < 7; bit++) {
    c_.input_flags = static_cast<uint8_t>(1 << bit);
    for (int p = 0; p < 7; p++) EXPECT_EQ(predicates[p](c_), p == bit) << bit << " " << p;
  }
}

TEST(JoyActionWords, AreCaseBlindAndUnknownWordsMapToNothing) {
  const struct {
    const char *word;
    uint8_t bits;
  } cases[] = {{"up", ACT_UP},       {"DOWN", ACT_DOWN}, {"Left", ACT_LEFT}, {"right", ACT_RIGHT},
               {"JUMP", ACT_JUMP},   {"jump", ACT_JUMP}, {"fire", 0},        {"nothing", 0},
               {"", 0},              {"jump ", 0},       {"pause", 0},       {nullptr, 0}};
  // Matching ignores case but not extra characters: a trailing space fails. Words outside the
  // action list, pause among them, give 0, and so does a null word.
  for (const auto &k : cases) EXPECT_EQ(joy_action_bits(k.word), k.bits) << (k.word ? k.word : "null");
}

// gamepad.txt read from a private working directory, with the log checked line by line.
class GamepadFile : public InWorkDir {
 protected:
  void SetUp() override {
    InWorkDir::SetUp();
    saved_map_ = joy_map;
    // 0x55 marks each entry, so an entry that joy_map_setup did not set would show. log_start
    // begins a fresh log, so log_body holds only what joy_map_setup writes.
    joy_map.fill(0x55);
    log_start();
  }
  void TearDown() override {
    joy_map = saved_map_;
    InWorkDir::TearDown();
  }
  std::array<int32_t, JOY_MAP_SIZE> saved_map_;
};

TEST_F(GamepadFile, MissingFileGivesDefaults) {
  joy_map_setup();
  // With no file there is a single log line, and the default map replaces every 0x55.
  EXPECT_EQ(log_body(), " gamepad.txt is missing, setting defaults\n");
  EXPECT_EQ(joy_map[JOY_UP], ACT_UP);
  EXPECT_EQ(joy_map[JOY_DOWN], ACT_DOWN);
  EXPECT_EQ(joy_map[JOY_LEFT], ACT_LEFT);
  EXPECT_EQ(joy_map[JOY_RIGHT], ACT_RIGHT);
  for (int b = 0; b < 32; b++) EXPECT_EQ(joy_map[JOY_BUTTON_1 + b], ACT_JUMP) << "button " << b + 1;
}

TEST_F(GamepadFile, FileMapsEachKeyAndLeavesTheRestEmpty) {
  // Keys are b1 to b32 and the four directions, read only before any section header. b33 is past
  // the last button, and each key missing from the file ends as 0, not 0x55.
  std::ofstream("gamepad.txt") << "b5 = JUMP\n"
                                  "b6 = fire\n"
                                  "b1=jump\n"
                                  "b32 = left\n"
                                  "b33 = jump\n"
                                  "up = jump\n"
                                  "down = Down\n"
                                  "left =\n"
                                  "[other]\n"
                                  "right = right\n";
  joy_map_setup();
  EXPECT_EQ(log_body(), " getting values from gamepad.txt\n");
  EXPECT_EQ(joy_map[JOY_UP], ACT_JUMP) << "a stick direction can do any action";
  EXPECT_EQ(joy_map[JOY_DOWN], ACT_DOWN);
  EXPECT_EQ(joy_map[JOY_LEFT], 0) << "empty value";
  EXPECT_EQ(joy_map[JOY_RIGHT], 0) << "keys inside a section are not read";
  EXPECT_EQ(joy_map[JOY_BUTTON_1 + 0], ACT_JUMP);
  EXPECT_EQ(joy_map[JOY_BUTTON_1 + 4], ACT_JUMP);
  EXPECT_EQ(joy_map[JOY_BUTTON_1 + 5], 0) << "unknown word";
  EXPECT_EQ(joy_map[JOY_BUTTON_1 + 31], ACT_LEFT);
  for (int b : {2, 3, 7, 20}) EXPECT_EQ(joy_map[JOY_BUTTON_1 + b - 1], 0) << "missing b" << b;
}

// Later configuration writes must not end up in the player's gamepad file.
TEST_F(GamepadFile, ReadingLeavesTheFileAndTheCurrentConfigurationAlone) {
  const std::string text = "b1 = up\n";
  std::ofstream("gamepad.txt") << text;
  // A value set before the read must survive it, and b1 from the file must not appear in the
  // current configuration.
  set_config_string("probe", "value", "before");
  joy_map_setup();
  EXPECT_STREQ(get_config_string("probe", "value", ""), "before");
  EXPECT_STREQ(get_config_string(nullptr, "b1", "none"), "none");
  set_config_string("probe", "value", "after");
  // Flushing after a later write must leave gamepad.txt byte for byte as it was written.
  flush_config_file();
  EXPECT_EQ(read_file("gamepad.txt"), text);
  EXPECT_EQ(joy_map[JOY_BUTTON_1], ACT_UP);
}

}  // namespace
