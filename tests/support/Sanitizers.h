#pragma once
// KALVORO_ADDRESS_SANITIZER is defined in a build with the address sanitizer (GCC or Clang),
// whose shadow memory and quarantine change what a process maps and holds.

#if defined(__SANITIZE_ADDRESS__)
#define KALVORO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALVORO_ADDRESS_SANITIZER 1
#endif
#endif
