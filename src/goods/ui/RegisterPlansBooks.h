#pragma once
// The plan books at start-up: assortment plans (the plans' book, a plan's goods, the storages'
// requirements), product specifications, revenue plans and the per-goods purchase and sales
// plans — their forms, the main window's handlers of the two goods plan lists and the rights
// keys with their captions.
void RegisterPlansBooks();
