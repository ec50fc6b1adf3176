// A small JSON reader for the score server's answers. Answers come over the network, so the text
// is bounded, nesting is bounded, and anything malformed is simply "no value": the caller then
// treats the answer as garbage rather than guessing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t JSON_TEXT_MAX = 256 * 1024;
inline constexpr int JSON_DEPTH_MAX = 16;

struct json_value {
  enum class kind { null, boolean, number, text, array, object } type = kind::null;
  bool flag = false;
  double number = 0;
  std::string text;
  std::vector<json_value> items;
  std::map<std::string, json_value> members;

  // The member `key` of an object, or nullptr.
  const json_value *get(const std::string &key) const;
  // A whole number in the int64 range (no fraction), or nothing.
  std::optional<int64_t> whole() const;
};

// The whole text as one value, or nothing when it is not JSON (or too long or too deep).
std::optional<json_value> parse_json(std::string_view text);
