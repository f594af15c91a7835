#pragma once
// What the organisations list runs for the current organisation: the user's organisation
// scripts (database section "org_scripts", one item per name=value line, the value's part
// before " // " naming the script) and the counterparty questionnaire (the database setting
// OrgsAnketaScript: a FastReport layout ".FR3", in any case, or a script).
//
// Script and questionnaire names are database-wide settings shared by every workstation: they
// are taken as the price scripts' names are (trimmed, enclosing quotes dropped) and refused
// when absolute or holding a ".." part; the script host then finds them in the file store or
// the script folders.
//
// Messages: a failing organisation script shows the error alert "Ошибка при выполнении
// скрипта" (a compile error is shown by the host and the run goes on); a blank questionnaire
// setting shows the warning "Необходимо указать имя скрипта или печатной формы в настройках
// программы"; a questionnaire script's compile error is raised with the host's text.
#include <QString>
#include <functional>
#include <memory>

class QObject;
class TMyDBIniFile;

// The database-wide settings: the data module's, else an instance over the main connection
// made into Holder.
TMyDBIniFile *OrgsDBIni(std::unique_ptr<TMyDBIniFile> &Holder);

// The script named by a menu item's hint (the value before " // "); raises for a refused name.
QString OrgScriptFileName(const QString &Hint);
// Runs the script for the organisation (its variable "ID"); false when it failed (the alert
// shown).
bool RunOrgScript(const QString &Hint, const QString &ItemCaption, qint64 IDOrg);

enum class TOrgsAnketaAction { Show, Edit };
// The questionnaire of the organisation. Report: the report manager (owned by Owner) with the
// variable "ID", previewed (Show) or designed (Edit). Script: Edit hands the name to
// OpenEditor; Show runs it with the variable "ID" (int64).
void RunOrgsAnketa(TOrgsAnketaAction Action, qint64 IDOrg, QObject *Owner, const std::function<void(const QString &)> &OpenEditor);
