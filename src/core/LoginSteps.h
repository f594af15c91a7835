#pragma once
// The steps of a login for the program's own stop tests, which signal the running program inside
// a step. With VEX_TEST_LOGIN_STEPS naming a file, each step appends its name and a newline to
// that file as it begins, then waits VEX_TEST_LOGIN_HOLD_MS milliseconds (none when unset).
// Without the variable nothing happens. The steps: "attach" (an attachment of the login, the
// first of them loading the database engine) and "rights" (the read of the groups and their rules).
void NoteLoginStep(const char *Step);
