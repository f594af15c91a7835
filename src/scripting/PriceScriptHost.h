#pragma once
// The script host of the data module's price-equalisation scripts (registered as the
// IPriceScriptHost service while scripting runs).
void RegisterPriceScriptHost();
void UnregisterPriceScriptHost();
