// KEYS.EXE: puts keys in the BIOS keyboard buffer (INT 16h function 05h), where they stay
// for the next program the batch file runs. Arguments: key names (DOWN, UP, ENTER, ESC,
// HOME, END, PGUP, PGDN, TAB) or single characters. Exit code 1 for an unknown name or a
// full buffer.
#include <cstring>

#include "dos.h"
#include "machine.h"

namespace {

struct NamedKey {
    const char* name;
    Word key;  // scan code in the high byte, character in the low byte
};
// The BIOS key words of the PC keyboard.
constexpr NamedKey named_keys[] = {
    {"DOWN", 0x5000}, {"UP", 0x4800},   {"ENTER", 0x1C0D}, {"ESC", 0x011B}, {"HOME", 0x4700},
    {"END", 0x4F00},  {"PGUP", 0x4900}, {"PGDN", 0x5100},  {"TAB", 0x0F09},
};
static_assert(sizeof named_keys / sizeof named_keys[0] == 9);

bool key_word(const char* name, Word& key)
{
    for (const NamedKey& k : named_keys)
        if (std::strcmp(k.name, name) == 0) {
            key = k.key;
            return true;
        }
    if (name[0] != '\0' && name[1] == '\0') {
        key = Byte(name[0]);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        Word key;
        if (!key_word(argv[i], key))
            return 1;
        cpu.ax = 0x0500;
        cpu.cx = key;
        software_interrupt(0x16);
        if (low_byte(cpu.ax) != 0)
            return 1;
    }
    return 0;
}
