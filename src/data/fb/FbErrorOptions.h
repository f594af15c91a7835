#pragma once
// How the access layer turns an engine error into the message a caller sees: one process-wide
// set of options (the error handler's options), none by default; the data module sets all five
// when it is created and clears them when it goes.
// - oeException: a user exception of a trigger or procedure reaches the caller as its own
//   message alone, without the engine's "exception N", its name and the "At trigger…" lines.
// - the other four (foreign key, lost connection, check, unique violation) have no texts of
//   their own and change nothing; a lost connection keeps the prefix LostConnectionText.

namespace fb {

enum TErrorHandlerOption : unsigned {
    oeException = 1u << 0,
    oeForeignKey = 1u << 1,
    oeLostConnect = 1u << 2,
    oeCheck = 1u << 3,
    oeUniqueViolation = 1u << 4,
};
constexpr unsigned AllErrorHandlerOptions = oeException | oeForeignKey | oeLostConnect | oeCheck | oeUniqueViolation;
void SetErrorHandlerOptions(unsigned Options);
unsigned ErrorHandlerOptions();

} // namespace fb
