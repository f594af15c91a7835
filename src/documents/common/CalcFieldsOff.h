// A document's calculated row fields switched off for a scope.
#pragma once

#include <algorithm>

namespace doctools {

// While it lives, a document's CalcFieldsDisabled count says "off" (whatever it was before, the
// prices-only mode included), so that every field set while a row is filled does not compute the
// row's balances, limits and markups again; at the end of the scope the count is as it was.
class CalcFieldsOff
{
public:
    explicit CalcFieldsOff(int &disabled) : FDisabled(disabled), FWas(disabled) { disabled = std::max(FWas, 0) + 1; }
    ~CalcFieldsOff() { FDisabled = FWas; }
    CalcFieldsOff(const CalcFieldsOff &) = delete;
    CalcFieldsOff &operator=(const CalcFieldsOff &) = delete;

private:
    int &FDisabled;
    const int FWas;
};

} // namespace doctools
