#pragma once
// The start-up registration of the script modules that the libraries below scripting and the
// scripting unit itself offer. The program calls it once at start-up, before the first script
// host; calling it again adds nothing.
void RegisterScriptModules();

// Scripting's start: the script folders, the modules and the command runner service.
void InitScripting();
// Scripting's end: objects kept by commands are freed, the script folders cleared.
void DoneScripting();
