#pragma once
// The settings pages of the shell (rows 1-40, 52-67 and 69 of the table of pages).
void RegisterShellParamsFrames();
