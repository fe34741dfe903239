// The shells' Tab completion is a Linux matter: on DOS the command interpreter completes
// nothing, so the program is never asked to.
#pragma once

namespace dos {

inline const char* completion_shell() { return nullptr; }
inline int complete_word(const char*, int, char**) { return 2; }

}  // namespace dos
