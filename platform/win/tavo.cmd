@echo off
rem tavo for cmd.exe: runs tavo.exe from the folder of this file with a hand-off file in
rem %TEMP%, then moves the prompt to the drive and directory where the program ended and
rem sets every other drive's directory as the program left it (cmd.exe keeps one per drive,
rem and the next run starts from them). The exit status is the program's.
set "TAVO_CD_FILE=%TEMP%\tavo-%RANDOM%-%RANDOM%.cd"
"%~dp0tavo.exe" %*
set "TAVO_STATUS=%ERRORLEVEL%"
set "TAVO_FINAL="
if exist "%TAVO_CD_FILE%" for /f "usebackq delims=" %%d in ("%TAVO_CD_FILE%") do (
    if not defined TAVO_FINAL set "TAVO_FINAL=%%d"
    cd "%%d" 2>nul
)
if defined TAVO_FINAL cd /d "%TAVO_FINAL%" 2>nul
if exist "%TAVO_CD_FILE%" del "%TAVO_CD_FILE%"
set "TAVO_CD_FILE="
set "TAVO_FINAL="
exit /b %TAVO_STATUS%
