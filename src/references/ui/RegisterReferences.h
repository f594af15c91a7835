#pragma once
// What the reference books register at start-up: the dialog host, then the organisations'
// books (RegisterOrgsBooks), then the settings pages' edits of its books.
void RegisterReferences();
// The windows' dialog host of the reference elements (edit forms and pickers from the registry
// of book forms).
void RegisterRefDialogHost();
