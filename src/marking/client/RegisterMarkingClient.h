#pragma once
// The start-up registration of the drug-marking client: starts it now and ends it (the token
// cache written, the debug log closed) when the application object goes.
void RegisterMarkingClient();
