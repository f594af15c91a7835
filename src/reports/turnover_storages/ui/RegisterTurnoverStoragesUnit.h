#pragma once
// The goods report and summary turnover windows with their access rights.
void RegisterTurnoverStoragesUnit();
