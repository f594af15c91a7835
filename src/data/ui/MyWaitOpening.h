#pragma once
// The wait window of background queries: windows find their running queries by this class.
#include "zvWaitUnit1.h"

class TMyWaitOpening : public TMyWait
{
    Q_OBJECT
public:
    using TMyWait::TMyWait;
};
