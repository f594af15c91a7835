#pragma once
// The cash desk's settings pages (rows 41-51 of the table of pages) and what they share.
#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;
class QPushButton;

// Registers the pages with their rows; the analogue page waits for the goods-group category
// edit (Tp2RefElementGoodsGroupCat), the reason pages for the document reasons' edit.
void RegisterCashParamsFrames();

// The "#" button beside a script's file edit: frees the compiled script so that its next use
// loads the file again; it saves nothing.
QPushButton *AddFreeScriptButton(QLineEdit *Edit, const QString &Name, std::function<void()> Free);
// The script file filter of the cash desk's file edits.
extern const QString CashScriptFileFilter;
// "Отдел не указан", "1 отдел" … "20 отдел".
QStringList CashDepartmentItems();
