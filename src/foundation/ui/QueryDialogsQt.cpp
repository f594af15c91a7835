/*
 * Shows one modal dialog for a query spec and carries its values both ways. ShowQueryDialog picks
 * the window by kind, copies the start values and texts in, runs it and writes the result into the
 * same spec after OK. On cancel it returns false before writing anything back. The forms take
 * their texts through setTexts, while the file and folder kinds set up a QFileDialog directly.
 */
#include "QueryDialogsQt.h"

#include "CalendarForm.h"
#include "DialogParts.h"
#include "GetPasswordForm.h"
#include "QueryDateForm.h"
#include "QueryDateIntervalForm.h"
#include "QueryDateTimeForm.h"
#include "QueryStringForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>

namespace {
// The file list of the program's own open-file dialog in Russian words: Qt names the kind of a
// folder "Folder" and of a file "<ext> File" untranslated, and writes the date with the system's
// (often English) month names.
class TRussianFileListModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // In QFileSystemModel column 2 is the kind and column 3 the modification time; other columns
    // and other roles pass through unchanged.
    QVariant data(const QModelIndex &index, int role) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 2 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        // The file system model accepts its own indexes, not the proxy's, so the index is mapped
        // back before any question to it.
        const QModelIndex source = mapToSource(index);
        if (index.column() == 3)
            return QLocale(QLocale::Russian, QLocale::Russia).toString(files->lastModified(source), QStringLiteral("dd.MM.yyyy HH:mm"));
        if (files->isDir(source))
            return QStringLiteral("Папка");
        // suffix() is the part after the last dot: archive.tar.gz reads "Файл GZ", and a name
        // without a dot reads plain "Файл".
        const QString suffix = files->fileInfo(source).suffix();
        return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл ") + suffix.toUpper();
    }
};
// An empty text in the spec keeps the form's own default; a form without a label passes nullptr.
void setTexts(QDialog &d, QLabel *label, const QuerySpec &s)
{
    if (!s.Caption.isEmpty())
        d.setWindowTitle(s.Caption);
    if (label && !s.Label.isEmpty())
        label->setText(s.Label);
}
} // namespace

bool ShowQueryDialog(QuerySpec &spec)
{
    // Delivers the events already queued before the form is built. Their handlers run inside this
    // call, so code of other windows may execute here before spec is read.
    QCoreApplication::processEvents();
    using namespace dialogparts;
    switch (spec.Kind) {
    case TQueryKind::Date: {
        TQueryDateForm f;
        setTexts(f, f.Label1, spec);
        SetEditDate(f.EditData, spec.Date1);
        if (f.exec() != QDialog::Accepted)
            return false;
        spec.Date1 = EditDate(f.EditData);
        return true;
    }
    case TQueryKind::DateTime: {
        TQueryDateTimeForm f;
        setTexts(f, f.Label1, spec);
        f.SetValue(spec.Date1);
        if (f.exec() != QDialog::Accepted)
            return false;
        spec.Date1 = f.Value();
        return true;
    }
    case TQueryKind::DateInterval: {
        TQueryDateIntervalForm f;
        setTexts(f, f.Label1, spec);
        SetEditDate(f.EditMinData, spec.Date1);
        SetEditDate(f.EditMaxData, spec.Date2);
        if (f.exec() != QDialog::Accepted)
            return false;
        spec.Date1 = EditDate(f.EditMinData);
        spec.Date2 = EditDate(f.EditMaxData);
        return true;
    }
    case TQueryKind::String: {
        TQueryStringForm f;
        setTexts(f, nullptr, spec);
        f.EditValue->setEditText(spec.Text);
        // Must be set before exec, because the form's accept reads it to decide whether a blank
        // text may close the dialog.
        f.FCheckNotEmptyVAlue = spec.CheckNotEmpty;
        if (f.exec() != QDialog::Accepted)
            return false;
        spec.Text = f.EditValue->currentText();
        return true;
    }
    case TQueryKind::Password: {
        TGetPasswordForm f;
        setTexts(f, f.Label1, spec);
        if (f.exec() != QDialog::Accepted)
            return false;
        spec.Text = f.EditPassword->text();
        return true;
    }
    case TQueryKind::Directory: {
        QFileDialog f(nullptr, spec.Caption, spec.Text.isEmpty() ? spec.Root : spec.Text);
        f.setFileMode(QFileDialog::Directory);
        f.setOption(QFileDialog::ShowDirsOnly);
        f.setOption(QFileDialog::ReadOnly, !spec.AllowCreate);
        if (f.exec() != QDialog::Accepted || f.selectedFiles().isEmpty())
            return false;
        spec.Text = f.selectedFiles().constFirst();
        return true;
    }
    case TQueryKind::SaveFile: {
        QFileDialog f(nullptr, spec.Caption, spec.Root);
        f.setAcceptMode(QFileDialog::AcceptSave);
        f.setFileMode(QFileDialog::AnyFile);
        f.setNameFilters(spec.Filters);
        // FilterIndex counts from 1, so 2 selects the filter at position 1; a value outside the
        // list selects nothing here.
        if (spec.FilterIndex >= 1 && spec.FilterIndex <= spec.Filters.size())
            f.selectNameFilter(spec.Filters.at(spec.FilterIndex - 1));
        f.setDefaultSuffix(spec.DefaultExt);
        if (!spec.Text.isEmpty())
            f.selectFile(spec.Text);
        if (f.exec() != QDialog::Accepted || f.selectedFiles().isEmpty())
            return false;
        spec.Text = f.selectedFiles().constFirst();
        // Back to counting from 1: position 0 becomes 1. A filter that is not in the list gives -1
        // + 1 = 0, which the next test raises to 1.
        spec.FilterIndex = int(spec.Filters.indexOf(f.selectedNameFilter())) + 1;
        if (spec.FilterIndex < 1)
            spec.FilterIndex = 1;
        return true;
    }
    case TQueryKind::OpenFile: {
        QFileDialog f(nullptr, spec.Caption);
        f.setOption(QFileDialog::DontUseNativeDialog);
        // The proxy works in Qt's own widget dialog and is ignored by a native one, so the option
        // above has to come first. The dialog is the proxy's parent and deletes it.
        f.setProxyModel(new TRussianFileListModel(&f));
        f.setFileMode(QFileDialog::ExistingFile);
        f.setNameFilters(spec.Filters);
        // Before the dialog is shown: once its name edit has the focus, selectFile leaves it alone.
        if (!spec.Text.isEmpty())
            f.selectFile(spec.Text);
        if (f.exec() != QDialog::Accepted || f.selectedFiles().isEmpty())
            return false;
        spec.Text = f.selectedFiles().constFirst();
        return true;
    }
    case TQueryKind::Calendar: {
        TCalendarForm f;
        setTexts(f, nullptr, spec);
        // Zero counts as no date given, and the calendar then keeps the date it opened with.
        if (spec.Date1 != 0)
            f.SetDate(spec.Date1);
        if (f.exec() != QDialog::Accepted)
            return false;
        spec.Date1 = f.Date();
        return true;
    }
    }
    return false;
}
