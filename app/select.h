// /S: the history as a pick list.
#pragma once

#include <cstdint>

std::int16_t select_directory(char* changer);
