#pragma once
// The filter page of a field and the check tree under it: the field on top (when one is asked
// for), the tree filling the rest. The two are kept in step by FieldTreeSync.
#include <QString>

class CheckTreeView;
class QWidget;
class TzvComboEdit;

// Adds to the page (a page with a vertical layout) the field *Edit named EditName with the hint
// when Edit is given, then the tree named TreeName; the tree.
CheckTreeView *AddFieldAndTree(QWidget *Page, const char *TreeName, TzvComboEdit **Edit = nullptr,
                               const char *EditName = nullptr, const QString &Hint = QString());
