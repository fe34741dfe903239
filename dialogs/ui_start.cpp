// Library start-up: the hooks of the keyboard layer and the critical-error handler are put
// in force, and the exit routine that removes the hooks is registered with the run time.
#include "ui_start.h"

#include "dos.h"
#include "hard_error.h"
#include "keyboard.h"

std::int16_t ui_init()
{
    hook_interrupts();
    dos::_harderr(hard_error_handler);
    return std::int16_t(dos::atexit(ui_atexit));
}

// The INT 24h vector is left alone: DOS restores it itself when the program ends.
void ui_atexit() { unhook_interrupts(); }
