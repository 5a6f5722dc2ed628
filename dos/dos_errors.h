// The error codes DOS's functions return in AX with CF set, on the PC (-x).
#pragma once

#include <cstdint>

namespace dos_error {
constexpr std::uint16_t INVALID_FUNCTION = 1;
constexpr std::uint16_t FILE_NOT_FOUND = 2;
constexpr std::uint16_t PATH_NOT_FOUND = 3;
constexpr std::uint16_t TOO_MANY_OPEN_FILES = 4;
constexpr std::uint16_t ACCESS_DENIED = 5;
constexpr std::uint16_t INVALID_HANDLE = 6;
constexpr std::uint16_t CHAIN_DESTROYED = 7;
constexpr std::uint16_t INSUFFICIENT_MEMORY = 8;
constexpr std::uint16_t INVALID_BLOCK = 9;
constexpr std::uint16_t INVALID_ACCESS_CODE = 0x0C;
constexpr std::uint16_t INVALID_DRIVE = 0x0F;
constexpr std::uint16_t NO_MORE_FILES = 0x12;
}  // namespace dos_error
