#pragma once
// The exchange fixture with the EGAIS transport module's stand-in on 127.0.0.1 and a transport
// pointed at it.
#include "EgaisStandIn.h"
#include "EgaisTransport.h"
#include "ExchangeFixture.h"

#include <memory>

class EgaisTest : public ExchangeTest
{
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        Module = std::make_unique<EgaisStandIn>();
        Transport = std::make_unique<TEgaisTransport>(Module->BaseUrl());
    }
    void TearDown() override
    {
        Transport.reset();
        Module.reset();
        ExchangeTest::TearDown();
    }

    std::unique_ptr<EgaisStandIn> Module;
    std::unique_ptr<TEgaisTransport> Transport;
};
