#pragma once
// What the reference-book framework registers at start-up: the windows' dialog host of the
// reference elements (edit forms and pickers from the registry of book forms).
void RegisterReferences();
