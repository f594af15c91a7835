#pragma once
// The order of a lot query's rows (ORDER_FIELD): the goods asked for first, then their analogues
// (after their own goods or in a block of their own), contract goods ahead where contracts are used.
#include "CardsQuery.h"

class MemDataSet;

void StampCardsOrder(MemDataSet *data, const TCardsQueryArgs &args, const TCardsQuerySettings &settings);
