#pragma once
// The organisations books at start-up: their edit and list forms, the rights keys they guard,
// and the organisation picker that SelectOrg shows.
void RegisterOrgsBooks();
