# Fails when a Windows program registers destructors of thread_local objects
# (through __cxa_thread_atexit). With the Windows toolchain's emulated TLS
# those destructors run after the thread's thread_local storage is freed, so
# a thread_local object that owns memory breaks the heap when its thread
# ends. Keep per-thread state in an object its owner passes or holds.
#   cmake -DNM=nm -DPROGRAMS="a.exe;b.exe" -P no_thread_local_destructors.cmake
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND "${NM}" "${program}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the symbols of ${program}")
  endif()
  if(symbols MATCHES "__cxa_thread_atexit")
    message(FATAL_ERROR "${program} has a thread_local object with a destructor")
  endif()
endforeach()
