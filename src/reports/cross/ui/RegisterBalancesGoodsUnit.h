#pragma once
// Registers the goods balances window as a known form and its rights.
void RegisterBalancesGoodsUnit();
