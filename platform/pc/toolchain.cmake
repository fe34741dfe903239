# Clang for 16-bit real mode on a 386 or later: code that runs in real mode with 32-bit
# registers (-m16), no host library, no exceptions or run-time type information, no
# unwind tables, nothing the compiler's 32-bit helper library would be needed for.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER clang++)
endif()
if(NOT CMAKE_ASM_COMPILER)
  set(CMAKE_ASM_COMPILER ${CMAKE_CXX_COMPILER})
endif()
# Test programs cannot be linked without the linker script: compile them only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(TAVO_PC_FLAGS "-m16 -march=i386 -ffreestanding -fno-pic -fno-stack-protector \
-fno-asynchronous-unwind-tables -fno-unwind-tables -mno-sse -mno-mmx \
-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "${TAVO_PC_FLAGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os")
