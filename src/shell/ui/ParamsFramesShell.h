#pragma once
// The settings pages of the shell (rows 1-29 of the table of pages).
void RegisterShellParamsFrames();
