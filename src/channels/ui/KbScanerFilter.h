#pragma once
// The keyboard wedge's hook: an application event filter that hands every character typed into
// the focused control (or, without one, into the active window) to the current keyboard
// recogniser (TKbScaner) and swallows what the recogniser keeps. Characters the recogniser gives
// back are sent to the focused control as key presses, synchronously, then pending events run.
#include <QObject>

#include <functional>

class QWidget;

class TKbScanerFilter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject *obj, QEvent *event) override;
};

// Installs the filter on the application and the recogniser's replay; once.
void InstallKbScanerFilter();

// Marks an area (a document grid and what lies in it) where codes are scanned. While no
// keyboard recogniser runs and scannerMissing answers true, the first scan-like input typed
// there (six or more characters in quick succession, then Enter) shows once per session the
// warning "Сканер не настроен: Администратор → Установки → Автоматизация → Штрихкоды →
// Оборудование". The characters reach the control as typed.
void WatchScanLikeInput(QWidget *area, std::function<bool()> scannerMissing);
// Lets the warning show again (tests).
void ForgetScanLikeHintShown();
