#pragma once
// The application core's one start-up line: the login dialog, the SQL log window, the window of
// the request to disconnect all users and the data module's rights keys.
void RegisterCore();
