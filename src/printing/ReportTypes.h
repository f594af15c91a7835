#pragma once
// The kinds of report layout variant and the names of their files.
//
// A variant is one file named: the base (the print group, or the built-in form class for
// layouts), the group's suffix, "[", the variant name, "]" and the kind's extension. Variants
// live in the database file store under names beginning "RepoEdit\" (with a backslash, byte
// for byte) and in the layout folder GetRepoEditDir() on disk.
#include <QString>

enum TReportTypes { rtNone = 0, rtQR = 1, rtFR = 2, rtXLS = 3, rtQRTMPL = 4 };

// ".qrsa", ".FR3", ".XLS" compared without regard to case; anything else (".dfm" too) rtNone.
TReportTypes GetReportTypeByExt(const QString &ext);
// ".qrsa", ".FR3", ".XLS", ".dfm"; empty for rtNone.
QString GetReportTypeExt(TReportTypes type);
// Images of the variant tree: rtQR 0, rtFR 6, rtXLS 7, otherwise -1.
int ReportTypeToImageIndex(TReportTypes type);
TReportTypes ImageIndexToReportType(int index);
// The kind of a display name beginning "QR: ", "FR: " or "XLS: " (rtNone otherwise), and the
// name without that prefix.
TReportTypes GetReportTypeByPrefix(const QString &name);
QString StripReportTypePrefix(const QString &name);

// The text between the first "[" and the first "]" when the "]" stands at least two characters
// after the "["; empty otherwise.
QString ExtractBracketedName(const QString &text);

// The prefix of variant names in the database file store.
inline QString RepoEditStorePrefix() { return QStringLiteral("RepoEdit\\"); }
// The layout folder on disk, with a trailing "/": the shared folder's "RepoEdit/" when a shared
// folder is set, else the user data folder's "RepoEdit/". Created with its parents on every call.
// Listing and loading of layout variants both use this one function.
QString GetRepoEditDir();
// The shared folder of the report manager (set by the local settings).
QString RepoSharedDir();

// Part names that go into a variant's file or store name (group, suffix, variant) must not hold
// "/", "\", ":" or a character below 32: such a name raises "Недопустимые символы в имени файла".
bool IsSafeReportNamePart(const QString &name);
void CheckReportNamePart(const QString &name);
// Raises the same error unless the disk file lies directly in GetRepoEditDir().
void CheckInRepoEditDir(const QString &fileName);

// True when the name is a relative one, i.e. a name in the database file store.
bool IsDBFileName(const QString &fileName);
