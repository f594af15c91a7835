#pragma once
// The fixture base of grids tests that show things: Russian formats and a recording port.
#include "FormatSettings.h"
#include "RecordingUiPort.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class RecordingPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetProcessFormatSettings(RussianFormatSettings());
        port = std::make_shared<TRecordingUiPort>();
        oldPort = SetUiPort(port);
    }
    void TearDown() override { SetUiPort(oldPort); }

    QTemporaryDir dir;
    std::shared_ptr<TRecordingUiPort> port;
    std::shared_ptr<IUiPort> oldPort;
};
