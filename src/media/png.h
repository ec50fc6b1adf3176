// PNG support through loadpng: as a bitmap file type and as a datafile object type.
#pragma once

void register_png();
