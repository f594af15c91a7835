#include "PriceDivision.h"

Currency RoundPriceForDivision(int N, Currency Value)
{
    if (N <= 1)
        return Value;
    // raw units are 1/10,000; a kopeck is 100 of them
    const int64_t part = Value.raw() / N / 100 * 100;
    return Currency::fromRaw(part * N);
}
