#pragma once
// The rights keys of the cash desk, registered with their captions and descriptions at start-up.
void RegisterCashPolicies();
