#pragma once
// The synchronisation with a trading program beside this one, as the workstation's local
// settings (section "integration") choose it:
//   0 nothing; 1 the sibling synchronisation dialog (with ShowDialog shown modally, else run once
//   through RunPeloriaSync, whose error text fails the run); 2 an outside program, started from
//   the command line "fullintegrationfile" without a shell and waited for (its exit code is not
//   looked at); 3 a Windows Script Host file, which does not exist here and is refused; 4 a script
//   of the program's own engine with the variables DoToTrade and DoFromTrade (a file that the
//   script host does not find does nothing).
// SyncTrade never raises and shows nothing: a failure becomes one error notification "Ошибка при
// синхронизации с торговой программой: <message>". While it runs it counts as a long operation.
//
// CreateDataPackets builds update packets for every organisation into the outgoing mail. The
// packet generator of this system is empty: it makes none and reports no error, so with
// ShowDialog the user always sees "Новых данных нет. Все обновления уже были отправлены.".
#include <QString>
#include <functional>

class TDM;

// The sibling dialog's two entries, installed by the exchange windows: Show shows it modally for
// the alias; Run runs one synchronisation without the user and returns its error text.
struct TPeloriaSyncPort
{
    std::function<void(const QString &Alias)> Show;
    std::function<QString(const QString &Alias, bool DoToPeloria, bool DoFromPeloria)> Run;
};
void SetPeloriaSyncPort(TPeloriaSyncPort Port);
const TPeloriaSyncPort &PeloriaSyncPort();

void SyncTrade(TDM *DM, bool ShowDialog, bool DoToTrade = true, bool DoFromTrade = true);
void CreateDataPackets(TDM *DM, bool ShowDialog);

// The refusal of command 3.
extern const char *const WshNotSupportedText;
