// Object indices of the game's datafiles. Every index the program uses is named here; the
// asset generator (tools/asset_gen) builds the files with exactly this layout.
#pragma once

// Names of the datafiles, relative to the game folder.
inline constexpr const char *LOADING_DATAFILE = "data/loading.dat";
inline constexpr const char *MAIN_DATAFILE = "data/data.dat";
inline constexpr const char *EFFECTS_DATAFILE = "data/sfx13.dat";

// data/loading.dat
inline constexpr int LOAD_PALETTE = 0;
inline constexpr int LOAD_LOGO = 1;

// data/data.dat (main_datafile)
inline constexpr int DAT_GAME_PALETTE = 0;

// Play screen: the shaft's background tiles (tile t is image 1 + t, t = 0..4), 566 x 128.
inline constexpr int IMG_BACKGROUND_FIRST = 1;
inline constexpr int BACKGROUND_TILE_COUNT = 5;

// Title screen layers, logo variants and their shadow (also the credits screen's background
// and logo, and the instructions screen's background).
inline constexpr int IMG_TITLE_BACKGROUND = 6;   // 640 x 480, whole screen
inline constexpr int IMG_TITLE_PANEL = 7;        // at (330, 280), behind the main menu
inline constexpr int IMG_TITLE_OVERLAY = 8;      // at (0, 0)
inline constexpr int IMG_TITLE_PICTURE = 9;      // at (0, 280): the hero on the roof
inline constexpr int IMG_LOGO_FIRST = 58;        // logo variants 0, 1, 2: images 58, 59, 60
inline constexpr int LOGO_VARIANT_COUNT = 3;
inline constexpr int IMG_LOGO_SHADOW = 62;

// High-score screen: paper top, middle (repeated) and bottom, and the two decorations.
inline constexpr int IMG_PAPER_TOP = 10;
inline constexpr int IMG_PAPER_MIDDLE = 11;
inline constexpr int IMG_PAPER_BOTTOM = 56;
inline constexpr int IMG_HISCORE_DECOR_TOP = 124;     // at y 40
inline constexpr int IMG_HISCORE_DECOR_BOTTOM = 130;  // at y 380

// Clock and combo meter.
inline constexpr int IMG_CLOCK_FACE = 12;
inline constexpr int IMG_CLOCK_HAND = 13;     // turned about its own centre
inline constexpr int IMG_COMBO_BUBBLE = 14;   // at (-8, 210), behind the combo count
inline constexpr int IMG_METER_FILL = 15;     // 16 x 100, shown from the bottom up
inline constexpr int IMG_METER_FRAME = 16;    // at (22, 100)

// Floor tiles: three per material (left end, middle, right end); material m starts at
// 17 + 3 m, m = 0..10.
inline constexpr int IMG_FLOOR_FIRST = 17;
inline constexpr int FLOOR_MATERIAL_COUNT = 11;
inline constexpr int floor_tile(int material) { return IMG_FLOOR_FIRST + 3 * material; }

// Fonts.
inline constexpr int FONT_CREDITS = 50;
inline constexpr int FONT_MENU = 51;
inline constexpr int FONT_BIG = 52;
inline constexpr int FONT_SMALL = 53;
inline constexpr int FONT_SCROLLER = 54;

// Game over.
inline constexpr int IMG_GAME_OVER_PANEL = 55;
inline constexpr int IMG_START_FLOOR_EMBLEM = 57;
inline constexpr int IMG_GAME_OVER_HISCORE_PANEL = 61;
inline constexpr int IMG_PLACE_BADGE = 67;
inline constexpr int IMG_RECORD_BADGE = 68;
inline constexpr int IMG_RANK_FIRST = 73;  // rank r is image 73 + r, r = 0..11
inline constexpr int RANK_IMAGE_COUNT = 12;
inline constexpr int IMG_UNLOCK_BACKGROUND = 125;

// Instructions picture (640 x 480, drawn over the title background).
inline constexpr int IMG_INSTRUCTIONS = 63;

// Popup with its yes/no buttons, and the notice panel.
inline constexpr int IMG_POPUP_PANEL = 64;  // at (103, 130)
inline constexpr int IMG_YES = 65;
inline constexpr int IMG_YES_HIGHLIGHTED = 69;
inline constexpr int IMG_NO = 70;
inline constexpr int IMG_NO_HIGHLIGHTED = 72;
inline constexpr int IMG_NOTICE_PANEL = 87;  // at (103, 200)

// Play screen sprites.
inline constexpr int IMG_HURRY_UP = 66;
inline constexpr int IMG_MENU_CURSOR = 71;
inline constexpr int IMG_WALL = 99;        // right wall; drawn mirrored for the left one
inline constexpr int IMG_SIGN_FIRST = 100;  // 100..110, by start floor + theme
inline constexpr int SIGN_COUNT = 11;
inline constexpr int IMG_STAR_FIRST = 116;  // particle frames 0..7
inline constexpr int STAR_FRAME_COUNT = 8;

// Combo banners by combo level 0..9.
inline constexpr int IMG_BANNER_FIRST = 89;
inline constexpr int BANNER_COUNT = 10;

// Replay browser and the after-game menu.
inline constexpr int IMG_BROWSER_PANEL = 85;  // also the save dialog, stretched
inline constexpr int IMG_AFTER_GAME_PANEL = 86;
inline constexpr int IMG_BROWSER_DECOR = 88;
inline constexpr int IMG_SORT_LEGEND = 111;
inline constexpr int IMG_SORT_COMBO = 112;
inline constexpr int IMG_SORT_FLOOR = 113;
inline constexpr int IMG_SORT_NAME = 114;
inline constexpr int IMG_SORT_SCORE = 115;

// Replay panel and its input marks.
inline constexpr int IMG_REPLAY_PANEL = 126;
inline constexpr int IMG_REPLAY_LEFT = 127;
inline constexpr int IMG_REPLAY_RIGHT = 128;
inline constexpr int IMG_REPLAY_JUMP = 129;

// Profile screens.
inline constexpr int IMG_PROFILE_PAPER = 131;
inline constexpr int IMG_PROFILE_DIALOG = 132;  // "Enter profile name:" at (100, 140)
inline constexpr int IMG_PROFILE_LIST = 133;    // the chooser's list panel
inline constexpr int IMG_PROFILE_LIST_DECOR = 134;
inline constexpr int IMG_WELCOME_PANEL = 135;   // first-run dialog at (100, 120)

inline constexpr int MAIN_OBJECT_COUNT = 136;
