#pragma once
// The application core's one start-up line: the login dialog, the SQL log window and the data
// module's rights keys.
void RegisterCore();
