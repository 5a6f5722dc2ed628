#include "cpu/x87/functions.h"

bool out_of_trigonometric_range(long double x)
{
    const unsigned exponent = to_extended(x).sign_exponent & 0x7FFFu;
    // Infinities and NaNs are invalid operands instead, answered by the operation itself.
    return exponent >= 0x3FFF + 63 && exponent != 0x7FFF;
}
