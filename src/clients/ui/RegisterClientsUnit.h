#pragma once
// The club books at start-up: rights keys, element classes, list and edit forms.
void RegisterClients();
