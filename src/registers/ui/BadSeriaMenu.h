#pragma once
// Filter items of the bad-series types in a pop-up menu: checkable top-level actions named
// "BadSeriaItem" followed by the type, captioned with the type's name.
#include <QString>
#include <functional>

class QAction;
class QMenu;

using TBadSeriaItemHandler = std::function<void(QAction *)>;

// Adds one item per type (1 to GetBadSeriesTypeCount), item n at index position + n, each
// calling handler with its action when clicked.
void AddBadSeriaMenuItems(QMenu *menu, int position, const TBadSeriaItemHandler &handler);
// The check mark of the type's item (false when there is none); type 0: any item checked.
bool IsBadSeriaItemChecked(QMenu *menu, int BadSeriaType);
// Sets the check mark of the type's item (an Exception when there is none); type 0: of every
// item.
void SetBadSeriaItemChecked(QMenu *menu, int BadSeriaType, bool value);
