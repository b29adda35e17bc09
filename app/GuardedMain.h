// What both programs' main does with an exception that nothing under it caught: one line on
// standard error, "PROGRAM: out of memory" for std::bad_alloc (a file larger than the memory
// the system lets the program have), "PROGRAM: WHAT" for any other, and exit status 1; never
// an abort. The line is written with no allocation of its own.
#pragma once

#include <cstdio>
#include <exception>
#include <new>

template <typename Body>
int GuardedMain(const char* program, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", program);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
  } catch (...) {
    std::fprintf(stderr, "%s: an unexpected error ended the program\n", program);
  }
  return 1;
}
