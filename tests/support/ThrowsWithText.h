#pragma once
// A refusal named by its text: the call must throw one of our exceptions whose Russian message
// contains the text, so a test that expects one refusal is not satisfied by another error.
#include "Exceptions.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>

inline ::testing::AssertionResult ThrowsWithText(const std::function<void()> &call, const QString &text)
{
    try {
        call();
    } catch (const Exception &e) {
        if (e.message().contains(text))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the refusal \"" << e.message().toStdString() << "\" does not contain \""
                                             << text.toStdString() << "\"";
    } catch (const std::exception &e) {
        return ::testing::AssertionFailure() << "another error: " << e.what();
    }
    return ::testing::AssertionFailure() << "no refusal";
}
