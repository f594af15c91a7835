#pragma once
// The sale price of goods sold in parts: with a divisor N above 1 the price becomes N times the
// price of one part cut toward zero to whole kopecks, so that every part costs whole kopecks;
// with N of 0 or 1 the price is unchanged. Exact in 1/10,000 units, never raises.
#include "Currency.h"

Currency RoundPriceForDivision(int N, Currency Value);
