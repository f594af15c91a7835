#pragma once
// Main-thread singletons (the alert stack, the deferred-call queue and its timer, the icon
// cache …) are created on first use, which is always after the application object, and
// torn down in the reverse order of their creation: by TearDownMainThreadSingletons, which
// the program calls before the application object goes, or else when it is destroyed.
#include <functional>

// Registers the teardown of a singleton just created. Needs the application object.
void RegisterMainThreadTeardown(std::function<void()> teardown);
// Runs the registered teardowns, the last registered first. Safe to call more than once.
void TearDownMainThreadSingletons();
