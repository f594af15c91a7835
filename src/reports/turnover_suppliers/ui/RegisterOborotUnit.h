#pragma once
// The turnover sheet by goods: its known form and its right "REPORTS:OBOROTGOODS".
void RegisterOborotUnit();
