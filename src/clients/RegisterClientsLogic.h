#pragma once
// The club books' rights keys and element classes, registered at start-up.
void RegisterClientsLogic();
