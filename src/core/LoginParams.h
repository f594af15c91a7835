#pragma once
// What every database component of the program passes through: SetLoginParams before it
// connects (the current login's account, server and database) and SetContextParams once it is
// connected (the current user's ID as the attachment's context variable ID_DB_USERS).
// Both only read the current-user object under its lock: server and background threads call
// them for components of their own.
//
// The context variable only tells triggers and reports who works; every workstation logs in
// with the same account, so nothing in the database may rely on it to authorise anything.
class QObject;

// A database of the program's database layer; anything else fails.
void SetLoginParams(QObject *Component);
// A database, transaction, query or dataset of the program's database layer.
void SetContextParams(QObject *Component);
