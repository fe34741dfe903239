// The DOS services the program calls, as every back end provides them: drives with one
// current directory each and one current drive, text-mode files (CR LF, ^Z), program start
// with the PATH search, exit routines, console output and the critical-error interface.
// Names follow the C run-time library that DOS programs call. What only the emulated DOS
// provides is in platform/dos/emulated.h.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "exit_status.h"

namespace dos {

// ---- Last error, as DOS reports it ---------------------------------------------------
// The DOS error codes the services set (the numbering of INT 21h function 59h).
constexpr int error_file_not_found = 2;
constexpr int error_path_not_found = 3;
constexpr int error_too_many_open_files = 4;
constexpr int error_access_denied = 5;
constexpr int error_invalid_drive = 15;
constexpr int error_not_same_device = 17;
constexpr int error_write_fault = 29;
constexpr int error_read_fault = 30;
constexpr int error_general_failure = 31;
constexpr int error_lock_violation = 33;  // another program holds the lock
constexpr int error_disk_full = 39;
constexpr int error_invalid_parameter = 87;
extern int last_error;  // set by every service that fails

// ---- Start-up ------------------------------------------------------------------------
// Builds the drive map (TAVO_DRIVES or the default C: = home, Z: = /), takes the per-drive
// directories carried by the shell function, and sets the current drive and directory
// from the process's working directory. On a malformed map returns false with a message;
// the program then ends with exit_bad_environment before it has run.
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
int rename(const char* from, const char* to);  // replaces an existing `to` atomically
int remove(const char* path);
// The true name of a file, as DOS gives it for a redirected name (TRUENAME): where the host
// holds a symbolic link, the DOS path of the file the link points to (which may not exist
// yet), named by the drive with the deepest root that holds it; otherwise the full path.
// Fails with access denied for a link that cannot be followed or points outside the map,
// and for a link another user could have planted: see the host services below.
char* _truename(const char* path, char* buffer, int size);

struct File;  // a buffered text-mode stream over a host file
File* fopen(const char* path, const char* mode);
char* fgets(char* buffer, int size, File* file);
int fputs(const char* text, File* file);
// Writes `count` items of `size` bytes, NUL bytes included; returns how many were written.
std::size_t fwrite(const void* data, std::size_t size, std::size_t count, File* file);
int fprintf(File* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
int fclose(File* file);
int _commit(File* file);  // forces the file's data to the disk
// Forgets what DOS holds of its disks (DOS's disk reset): the next look-up reads the disk.
void disk_reset();

// ---- Console, processes and exit -----------------------------------------------------
// True when the console has a screen to show and a keyboard to answer on, so that the user
// can be asked (on the emulated PC: a controlling terminal). When false no key ever comes.
bool console_available();
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
constexpr int P_WAIT = 0;
int spawnlp(int mode, const char* name, ...);  // argument list ends with a null pointer
int atexit(void (*routine)());
[[noreturn]] void exit(int code);
// Ends the process at once without the exit routines, but with the terminal restored and
// the hand-off written ("Exit program" of the critical-error handler).
[[noreturn]] void end_program(int code);

// ---- Critical errors (INT 24h) -------------------------------------------------------
// A handler gets the drive (0 = A) in the low byte of `device_status`, with critical_write_bit
// set when a write failed, and one of the critical-error codes in the low byte of
// `error_code` (INT 24h passes them in AX and DI).
constexpr unsigned critical_write_bit = 0x100;
constexpr unsigned critical_write_protect = 0x00;
constexpr unsigned critical_not_ready = 0x02;
constexpr unsigned critical_write_fault = 0x0A;
constexpr unsigned critical_read_fault = 0x0B;
using HardErrorHandler = void (*)(unsigned device_status, unsigned error_code, unsigned* header);
void _harderr(HardErrorHandler handler);
[[noreturn]] void _hardresume(int reply);  // 1 retry, 2 end the program
constexpr int hard_retry = 1;
constexpr int hard_end_program = 2;  // the program then ends with exit_hardware_error

// ---- Memory --------------------------------------------------------------------------
void* malloc(std::size_t bytes);
void* calloc(std::size_t count, std::size_t bytes);
void free(void* block);

// ==== Stream errors and directory locks (host services DOS did not need) ==============
// On DOS one program runs at a time; on the host several copies can rewrite one file at
// once. A rewrite is serialised with an advisory lock (flock) on the directory that holds
// the file: the directory, unlike the file, is never renamed away while it is locked.
int ferror(File* file);  // non-zero once a read or a write of the stream has failed
constexpr int lock_shared = 1;
constexpr int lock_exclusive = 2;
// Locks the directory holding `path` (where the file system cannot lock a directory, a
// lock file .tavo.lock in it), waiting for other holders at most TAVO_LOCK_WAIT
// milliseconds (5000 by default). Returns a handle >= 0, or -1 with last_error set:
// error_lock_violation when the wait is over (said on standard error as well). The handle
// is not inherited by child programs.
int dir_lock(const char* path, int kind);
int dir_relock(int handle, int kind);  // converts a held lock to `kind`; 0 or -1
void dir_unlock(int handle);

// Files of several users: _truename follows a link, and each link on its way, only when it
// belongs to the running user or root and lies in a folder no one else can write, to a
// file of the running user (else access denied, said on standard error at the exit).
// Opens a new file `path` for writing that has the access rights of the file `model`, its
// owner and group included where the host keeps them, before anything is written; the
// name must be free (a rewrite's new file, `model` its old copy). Where there are no
// owners it is fopen(path, "w").
File* fcreate_as(const char* path, const char* model);
// The program refuses to write over the file `path`: what it holds is not what the program
// keeps there. Said on standard error at the exit where the host can; nothing else.
void note_foreign_file(const char* path);

}  // namespace dos
