// The answer to DOS critical errors: the " Hardware Problem " pop-up with "Retry" and
// "Exit program", and its plain-text form when no window can be opened.
#pragma once

#include <cstdint>

#include "button.h"

// Called by the run time's INT 24h entry; ends with _hardresume (1 retry, 2 end the program).
void hard_error_handler(unsigned device_status, unsigned error_code, unsigned* header);
// Asks the question as text at the cursor; returns the position of the typed hot letter.
std::int16_t hard_error_prompt(Button* buttons, std::int16_t count, const char* title,
                               const char* message, const char* hot_keys);
// The message for a critical error, in a buffer of at least 30 characters.
void hard_error_message(unsigned device_status, unsigned error_code, char* buffer);

// Whether the user can be asked at all (dos::console_available by default). Without that the
// error is answered as "Exit program" and its message goes to standard error. Tests
// running on the emulated screen inject their answer.
extern bool (*hard_error_can_ask)();
