#pragma once
// Starts the background query of a lots window: a wait window of the opening kind with the
// text (freed by the thread), the completion handler run on the main thread while the owner
// lives, the statement saved to a file named after Section when the flag file "DEBUG" exists.
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
class TDBThread;

void StartLotsThread(TDBThread *Thread, QWidget *Owner, const QString &WaitText, const QString &Section,
                     std::function<void(TDBThread *)> Done);
