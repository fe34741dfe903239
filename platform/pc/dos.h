// The DOS services the program calls, on a real DOS through INT 21h: the same declarations
// as the emulated DOS of platform/dos, named after the C run-time library of DOS. The host
// services of the emulated DOS (stream errors aside) have plain DOS forms here: one program
// runs at a time, so the directory locks only check that the directory is there.
#pragma once

#include <cstddef>
#include <string>

#include "exit_status.h"

namespace dos {

// ---- Last error, as DOS reports it ---------------------------------------------------
constexpr int error_file_not_found = 2;
constexpr int error_path_not_found = 3;
constexpr int error_access_denied = 5;
constexpr int error_invalid_drive = 15;
extern int last_error;  // set by every service that fails

// ---- Start-up ------------------------------------------------------------------------
// Checks the DOS version (3.1 or later: the critical-error handler answers "fail"). On an
// older DOS returns false with a message; the program then ends with exit_bad_environment.
bool boot(std::string& error);

// ---- Drives and directories (drive numbers: 1 = A) ------------------------------------
char* _getcwd(char* buffer, int size);
char* _getdcwd(int drive, char* buffer, int size);
char* _fullpath(char* absolute, const char* path, std::size_t size);
int chdir(const char* path);
int _chdrive(int drive);
int _getdrive();

// ---- Files ---------------------------------------------------------------------------
int access(const char* path, int mode);        // mode 0: exists
int rename(const char* from, const char* to);  // replaces an existing `to` (not atomically)
int remove(const char* path);

struct File;  // a buffered text-mode stream over a DOS file handle
File* fopen(const char* path, const char* mode);
char* fgets(char* buffer, int size, File* file);
int fputs(const char* text, File* file);
int fprintf(File* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
int fclose(File* file);
int _commit(File* file);  // forces the file's data to the disk
int ferror(File* file);   // non-zero once a read or a write of the stream has failed

// ---- Console, processes and exit -----------------------------------------------------
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
constexpr int P_WAIT = 0;
int spawnlp(int mode, const char* name, ...);  // argument list ends with a null pointer
int atexit(void (*routine)());
[[noreturn]] void exit(int code);
// Ends the process at once without the exit routines ("Exit program" of the
// critical-error handler).
[[noreturn]] void end_program(int code);

// ---- Critical errors (INT 24h) -------------------------------------------------------
using HardErrorHandler = void (*)(unsigned device_status, unsigned error_code, unsigned* header);
void _harderr(HardErrorHandler handler);
[[noreturn]] void _hardresume(int reply);  // 1 retry, 2 end the program
constexpr int hard_retry = 1;
constexpr int hard_end_program = 2;  // the program then ends with exit_hardware_error

// ---- Memory --------------------------------------------------------------------------
void* malloc(std::size_t bytes);
void* calloc(std::size_t count, std::size_t bytes);
void free(void* block);

// ---- Directory locks -----------------------------------------------------------------
constexpr int lock_shared = 1;
constexpr int lock_exclusive = 2;
// One program runs at a time: a lock is granted at once when the directory holding `path`
// exists. Returns a handle >= 0, or -1 with last_error set.
int dir_lock(const char* path, int kind);
int dir_relock(int handle, int kind);
void dir_unlock(int handle);

}  // namespace dos
