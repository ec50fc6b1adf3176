// A blank profile with only its name set, as the profile tests and screens start from.
#pragma once

#include <cstdio>

#include "profile/profile.h"

inline profile named_profile(const char *name) {
  profile p{};
  std::snprintf(p.name, sizeof p.name, "%s", name);
  return p;
}
