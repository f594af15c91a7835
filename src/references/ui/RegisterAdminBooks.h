#pragma once
// The administrator's books at start-up: forward agents, units, divisions, goods-group
// categories, enumerations, currencies, the program's users, partners' codes, the
// notification log and the additional-field definitions: their cards, lists, element classes,
// rights keys and the named handler "ActionValute".
void RegisterAdminBooks();
