#pragma once
// The reference element: one record of one reference table (and optionally one row of a detail
// table whose rows belong to it) as a list of named values, with the reads, existence checks,
// counts, writes and code merges every reference book builds on, and the dialogs that add,
// change and pick records.
//
// Promises:
// - Reads never touch the database except on a change of ID (or of IDDetail) and after a write.
//   They run on a read-only, read-committed "nowait" transaction that stays open between reads.
// - Writes run on the element's own "write", "nowait", read-committed transaction through one
//   unit of work: started by the write when the caller has not started it, committed only when
//   the write started it, rolled back (when started here) on any error. A caller that started
//   the transaction keeps it: nothing is committed behind its back, and reads of the element
//   see its uncommitted writes while it stays open.
// - Update towards another existing code merges the two codes through CHANGE_ID_<table> and
//   writes the values onto the surviving record in one transaction: both happen or neither.
// - A row locked elsewhere makes a write fail at once with the database's lock-conflict error;
//   the element's ID and values stay as they were and LastOperationKind is lokUnknown.
// - Values from outside reach SQL only as bound parameters; column names of Locate are checked
//   against the table's metadata, macro names as identifiers. Filter parameters are SQL
//   conditions written by the program (books, documents), never text from a user or a file.
//
// Messages raised (texts exactly): "Не введено наименование", "Неправильно указан индекс поля",
// "Ошибка в IsValidID: " + message, "Не указан ID для удаления", "Указанный ID = " + ID +
// " не существует", "Данная процедура предполагает изменение существующего кода", "Данная
// процедура НЕ предполагает изменение существующего кода", "Не найден один из объединяемых
// кодов", "Функция объединения кодов не реализована для данного типа справочников",
// "Недостаточно параметров", "Несовпадение наборов параметров", "Не указан ID"; database
// errors pass through unchanged.
#include "RefElement.h"
#include "Variant.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace fb {
class Database;
class Transaction;
class Statement;
} // namespace fb

class TzvRefElement;

struct TVarField
{
    QString Name; // upper-cased
    Variant Value;
};

// Name (upper-cased) of an SQL macro "@@" + name + "@"; Value the SQL condition replacing it.
struct TFilterParam
{
    QString Name;
    QString Value;
};

enum TLastOperationKind { lokUnknown, lokInsert, lokUpdate, lokDelete, lokDetailInsert, lokDetailUpdate, lokDetailDelete };

using TNotifyEvent = std::function<void(QObject *Sender)>;

// A class of elements: its name and how to make one owned by a given object.
class TzvRefElementClass
{
public:
    TzvRefElementClass() = default;
    TzvRefElementClass(QString className, std::function<TzvRefElement *(QObject *)> create)
        : FClassName(std::move(className)), FCreate(std::move(create)) {}
    bool IsNull() const { return !FCreate; }
    explicit operator bool() const { return !IsNull(); }
    const QString &ClassName() const { return FClassName; }
    TzvRefElement *Create(QObject *AOwner) const { return FCreate ? FCreate(AOwner) : nullptr; }

private:
    QString FClassName;
    std::function<TzvRefElement *(QObject *)> FCreate;
};

template <class T>
TzvRefElementClass RefElementClass()
{
    return TzvRefElementClass(QString::fromLatin1(T::staticMetaObject.className()),
                              [](QObject *owner) -> TzvRefElement * { return new T(owner); });
}

// Element classes by name, for code that must name a class of a higher library (the glossary
// types name the goods element): each library registers its classes at start-up; names compare
// case-insensitively; an unknown name gives a null class. Main thread only.
void RegisterRefElementClass(const TzvRefElementClass &Class);
TzvRefElementClass FindRefElementClass(const QString &ClassName);
template <class T>
void RegisterRefElementClass()
{
    RegisterRefElementClass(RefElementClass<T>());
}

// What an element tells the window that lists its table (a list form): implemented by list
// forms; found on the element's owner.
class IzvRefControlInterface
{
public:
    static constexpr const char *IID = "{626A183D-EEED-4609-8208-E87DC6ABA242}";
    virtual ~IzvRefControlInterface() = default;
    virtual QString GetID() = 0;
    virtual void SetID(const QString &Value) = 0;
    virtual qint64 GetIDInt() = 0;
    virtual void SetIDInt(qint64 Value) = 0;
    virtual void Open() = 0;
    virtual bool FindRec(const QString &ID) = 0;
    virtual void CheckSetIDEvent() = 0;
    virtual QString GetElementClassName() = 0;
    virtual qint64 GetMultiSelectIDCount() = 0;
    virtual QString GetMultiSelectID(qint64 Index) = 0;
    virtual QString GetFilterString() = 0;
    virtual void SetFilterString(const QString &Value) = 0;
};

class IzvRefControlInterfaceDetail
{
public:
    static constexpr const char *IID = "{4F595C11-4C31-44E8-A9A1-EE3E2FE015F1}";
    virtual ~IzvRefControlInterfaceDetail() = default;
    virtual QString GetIDdetail() = 0;
    virtual void SetIDdetail(const QString &Value) = 0;
    virtual qint64 GetIDIntDetail() = 0;
    virtual void SetIDIntDetail(qint64 Value) = 0;
    virtual void OpenDetail() = 0;
    virtual bool FindRecdetail(const QString &ID) = 0;
    virtual void CheckSetIDEventDetail() = 0;
    virtual QString GetElementClassName() = 0;
};

// An edit form of a book: copies the element's values into its controls and back (the master
// values, or the detail values for a detail form).
class IRefEditForm
{
public:
    virtual ~IRefEditForm() = default;
    virtual void ValuesToForm(TzvRefElement *Element) = 0;
    virtual void FormToValues(TzvRefElement *Element) = 0;
};

// A bound edit field as its element sees it: the field's text follows the element's state.
class IRefComboEditLink
{
public:
    virtual ~IRefComboEditLink() = default;
    virtual void RefreshComboEditText() = 0;
};

// A list form created by the dialog host, with the interfaces it implements (null when not).
struct TRefListForm
{
    QObject *Form = nullptr;
    IzvRefControlInterface *Control = nullptr;
    IzvRefControlInterfaceDetail *Detail = nullptr;
};

// Where the element's dialogs meet windows: the windows library installs the real host; tests
// install a scripted one.
class IRefDialogHost
{
public:
    virtual ~IRefDialogHost() = default;
    // An edit form of the class (owned by Owner); null when the class is unknown.
    virtual QObject *CreateEditForm(const QString &ClassName, QObject *Owner) = 0;
    // A list form of the class with the element as its owner (a picker); Form null when unknown.
    virtual TRefListForm CreateListForm(const QString &ClassName, TzvRefElement *Owner) = 0;
    virtual void SetCaption(QObject *Form, const QString &Caption) = 0;
    // Shows the form modally: true for OK.
    virtual bool ShowModal(QObject *Form) = 0;
    virtual void FreeForm(QObject *Form) = 0;
    // Repaints the other visible windows.
    virtual void UpdateAllForms() = 0;
    virtual void ProcessMessages() = 0;
};

// The installed host (null until one is installed); returns the previous one.
std::shared_ptr<IRefDialogHost> SetRefDialogHost(std::shared_ptr<IRefDialogHost> host);
IRefDialogHost *RefDialogHost();

class TzvRefElement : public TzvRefElementBase
{
    Q_OBJECT
public:
    // Every book's element class declares its constructor Q_INVOKABLE (this abstract base
    // cannot): the change dialog makes a second element of the same class by its meta-object.
    explicit TzvRefElement(QObject *AOwner = nullptr);
    ~TzvRefElement() override;

    // ---- identity of the current record
    QString ID() const { return FID; }
    // Trims; empty or only zeros become empty; reloads the record and tells the owner.
    virtual void SetID(const QString &Value);
    QString IDDetail() const { return FIDDetail; }
    virtual void SetIDDetail(const QString &Value);
    qint64 IDInt() const override;
    void SetIDInt(qint64 Value) override { SetID(QString::number(Value)); }
    qint64 IDIntDetail() const;
    void SetIDIntDetail(qint64 Value) { SetIDDetail(QString::number(Value)); }

    // ---- what a book gives
    virtual QString TableName() const = 0;
    virtual QString TableNameDetail() const { return QString(); }
    virtual QString TableNameWithAlias() const;
    virtual QString TableNameDetailWithAlias() const;
    virtual QString SQLText() const { return QString(); }
    // The select one record is read with (GetFieldValues adds the ID to its WHERE): SQLText
    // unless a book reads one record more cheaply with the same columns and values.
    virtual QString RecordSQLText() const { return SQLText(); }
    virtual QString SQLTextDetail() const { return QString(); }
    // Registered form class names; empty = none.
    virtual QString GetEditFormClass() const { return QString(); }
    virtual QString GetEditFormClassDetail() const { return QString(); }
    virtual QString GetSelectFormClass() const { return QString(); }
    virtual QString GetSelectFormClassDetail() const { return QString(); }
    // Values into the edit form and back (through its IRefEditForm in the base).
    virtual void OnGetValues(QObject *Form);
    virtual void OnGetValuesDetail(QObject *Form);
    virtual void OnSetValues(QObject *Form);
    virtual void OnSetValuesDetail(QObject *Form);
    // Inside the write transaction after a master (detail) insert or update, before the commit.
    virtual void OnAfterUpdate() {}
    virtual void OnAfterUpdateDetail() {}
    virtual QString GetMasterIDName() const { return QStringLiteral("ID_") + TableName(); }
    virtual QString GetNameValue() { return AsString(QStringLiteral("Name")); }

    // ---- values of the current record
    Variant GetValue(const QString &FieldName) const;
    Variant GetValue(int Index) const;
    void SetValue(const QString &FieldName, const Variant &Value);
    void SetValue(int Index, const Variant &Value);
    QString AsString(const QString &FieldName) const;
    double AsDouble(const QString &FieldName) const;
    double AsFloat(const QString &FieldName) const { return AsDouble(FieldName); }
    int AsInteger(const QString &FieldName) const;
    qint64 AsInt64(const QString &FieldName) const;
    qint64 AsLargeInt(const QString &FieldName) const { return AsInt64(FieldName); }
    Currency AsCurrency(const QString &FieldName) const;
    DateTime AsDateTime(const QString &FieldName) const;
    bool AsBool(const QString &FieldName) const { return AsInteger(FieldName) != 0; }
    bool IsNull(const QString &FieldName) const;
    bool FieldExists(const QString &FieldName) const { return ValueExists(FieldName); }
    bool ValueExists(const QString &FieldName) const;
    int GetValueCount() const { return int(FValues.size()); }
    QString GetValueName(int Index) const;
    void ClearValues() { FValues.clear(); }

    Variant GetValueDetail(const QString &FieldName) const;
    Variant GetValueDetail(int Index) const;
    void SetValueDetail(const QString &FieldName, const Variant &Value);
    void SetValueDetail(int Index, const Variant &Value);
    QString DetailAsString(const QString &FieldName) const;
    double DetailAsDouble(const QString &FieldName) const;
    double DetailAsFloat(const QString &FieldName) const { return DetailAsDouble(FieldName); }
    int DetailAsInteger(const QString &FieldName) const;
    qint64 DetailAsInt64(const QString &FieldName) const;
    qint64 DetailAsLargeInt(const QString &FieldName) const { return DetailAsInt64(FieldName); }
    Currency DetailAsCurrency(const QString &FieldName) const;
    DateTime DetailAsDateTime(const QString &FieldName) const;
    bool DetailAsBool(const QString &FieldName) const { return DetailAsInteger(FieldName) != 0; }
    bool DetailIsNull(const QString &FieldName) const;
    bool FieldDetailExists(const QString &FieldName) const { return ValueDetailExists(FieldName); }
    bool ValueDetailExists(const QString &FieldName) const;
    int GetValueCountDetail() const { return int(FValuesDetail.size()); }
    QString GetValueNameDetail(int Index) const;
    void ClearValuesDetail() { FValuesDetail.clear(); }

    // ---- filter parameters: SQL conditions written by the program, never outside text
    void SetFilterParam(const QString &FieldName, const QString &Value);
    QString GetFilterParam(const QString &FieldName) const;
    QString GetFilterParam(int Index) const;
    QString FilterParamAsString(const QString &FieldName) const { return GetFilterParam(FieldName); }
    QString GetFilterParamName(int Index) const;
    int GetFilterParamCount() const { return int(FFilterParams.size()); }
    bool FilterParamExists(const QString &FieldName) const;
    void ClearFilterParams() { FFilterParams.clear(); }
    void SetFilterParamDetail(const QString &FieldName, const QString &Value);
    QString GetFilterParamDetail(const QString &FieldName) const;
    QString GetFilterParamDetail(int Index) const;
    QString FilterParamDetailAsString(const QString &FieldName) const { return GetFilterParamDetail(FieldName); }
    QString GetFilterParamNameDetail(int Index) const;
    int GetFilterParamCountDetail() const { return int(FFilterParamsDetail.size()); }
    bool FilterParamDetailExists(const QString &FieldName) const;
    void ClearFilterParamsDetail() { FFilterParamsDetail.clear(); }

    // ---- free parameters
    void SetParam(const QString &FName, const Variant &FValue) { FParams[FName.toUpper()] = FValue; }
    Variant GetParam(const QString &FName) const { return FParams.value(FName.toUpper()); }
    bool ParamExists(const QString &FName) const { return FParams.contains(FName.toUpper()); }

    // ---- multi-row selection
    qint64 MultiSelectIDCount() const { return qint64(FMultiSelectIDArr.size()); }
    void SetMultiSelectIDCount(qint64 Value);
    QString GetMultiSelectID(qint64 Index) const;
    void SetMultiSelectID(const QString &ID, qint64 Index);

    // ---- notifications
    void DisableControls() { ++FDisableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    void DisableSetIDEvents() { ++FDisabledSetIDEvents; }
    void EnableSetIDEvents();
    void CheckSetID();
    void CheckSetIDDetail();

    // ---- record operations
    virtual void GetFieldValues();
    virtual void GetFieldValuesDetail();
    bool IsValidID(const QString &ID);
    bool IsValidID() { return IsValidID(FID); }
    bool IsValidIDDetail(const QString &ID);
    bool IsValidIDDetail() { return IsValidIDDetail(FIDDetail); }
    bool FindKey(const QString &ID);
    qint64 Count();
    qint64 CountDetail(const QString &pID = QString());
    // Names separated by ";"; one value, or an array of as many values as names.
    bool Locate(const QString &ParamNames, const Variant &ParamValues);
    void Insert();
    void Update();
    // Update's write of an existing record (its ID kept) through the caller's statement, whose
    // transaction the caller commits; then UpdateCommitted reads the record again and tells the
    // owners, as Update does after its own commit. OnAfterUpdate is not called here.
    void UpdateIn(fb::Statement *q);
    void UpdateCommitted();
    void Delete(const QString &ID = QString());
    void InsertDetail();
    void UpdateDetail();
    void DeleteDetail(const QString &ID = QString());
    void DeleteAllDetail();
    QString GetJoinProcName();
    void JoinIDs(const QString &ID1New, const QString &ID2);
    void JoinWithID(const QString &ID);
    qint64 Zentar_IDInt();
    // Whether the outside price exchange's code table of the book (TableName + "_codes")
    // exists in this database.
    bool HasCodesTable();

    // ---- dialogs
    bool InsertDialog();
    bool UpdateDialog();
    bool InsertDialogdetail();
    bool UpdateDialogDetail();
    bool SelectDialog();
    bool SelectDialogDetail();
    void SetFilterStringLine(int N, const QString &Text);
    void SynchronizeTo(QObject *aControl);
    void SynchronizeTo(const QList<QObject *> &aControls);

    // ---- properties
    TLastOperationKind LastOperationKind() const { return FLastOpKind; }
    bool ExtendedSQL() const { return FExtendedSQL; }
    void SetExtendedSQL(bool v) { FExtendedSQL = v; }
    QString CaptionDialogForm() const { return FCaptionDialogForm; }
    void SetCaptionDialogForm(const QString &v) { FCaptionDialogForm = v; }
    TNotifyEvent OnSetID() const { return FOnSetID; }
    void SetOnSetID(TNotifyEvent e) { FOnSetID = std::move(e); }
    TNotifyEvent OnSetIDDetail() const { return FonSetIDDetail; }
    void SetOnSetIDDetail(TNotifyEvent e) { FonSetIDDetail = std::move(e); }
    QString DefaultSelectFilterAction() const { return FDefaultSelectFilterAction; }
    void SetDefaultSelectFilterAction(const QString &v) { FDefaultSelectFilterAction = v; }
    QString FilterString() const { return FFilterString; }
    void SetFilterString(const QString &v) { FFilterString = v; }

    // The element's two statements on the main connection, made on first use.
    fb::Statement *QueryRead();
    fb::Statement *QueryWrite();
    fb::Transaction *WriteTransaction();

protected:
    // The owner when it lists this element's class (exact class name), else null.
    IzvRefControlInterface *OwnerControl() const;
    IzvRefControlInterfaceDetail *OwnerControlDetail() const;
    // The bound field this element belongs to, else null.
    IRefComboEditLink *OwnerComboEdit() const;

private:
    QString FID;
    std::vector<TVarField> FValues;
    std::vector<TFilterParam> FFilterParams;
    QMap<QString, Variant> FParams;
    QString FIDDetail;
    std::vector<TVarField> FValuesDetail;
    std::vector<TFilterParam> FFilterParamsDetail;
    int FDisableCount = 0;
    QStringList FMultiSelectIDArr;
    TLastOperationKind FLastOpKind = lokUnknown;
    bool FExtendedSQL = false;
    TNotifyEvent FOnSetID;
    TNotifyEvent FonSetIDDetail;
    int FDisabledSetIDEvents = 0;
    QString FDefaultSelectFilterAction;
    QString FFilterString;
    QString FCaptionDialogForm;

    fb::Database *FDatabase = nullptr;
    fb::Transaction *FReadTransaction = nullptr;
    fb::Transaction *FWriteTransaction = nullptr;
    fb::Statement *FQueryRead = nullptr;
    fb::Statement *FQueryWrite = nullptr;
    // Existence checks keep a statement of their own, so that a check between two record reads
    // does not make either prepare again.
    fb::Statement *FQueryExists = nullptr;

    fb::Database *database();
    // The statement reads run on: the write transaction while it is open, else the read one.
    fb::Statement *reader(bool existence = false);
    void readRow(fb::Statement *q, std::vector<TVarField> &into);
    bool rowExists(const QString &table, const QString &ID, const std::vector<TFilterParam> &filters);
    QStringList writableColumns(const QString &table);
    // The writable columns of each table this element wrote, read from the metadata once.
    QHash<QString, QStringList> FWritableColumns;
    // The record's read as last built, with the table and book text it was built from.
    QString FValuesSQL, FValuesSQLTable, FValuesSQLFrom;
    Variant insertRow(const QString &table, const std::vector<TVarField> &values);
    void updateRow(const QString &table, const std::vector<TVarField> &values, const QString &oldID, fb::Statement *q);
    void doUpdate();
    void afterWrite(bool detail);
    // The edit-form loop of the four edit dialogs: the form of the class, filled once; every OK
    // runs Save (true: done), whose error is shown before the form comes back with its input.
    bool editDialog(const QString &FormClass, const std::function<void(QObject *)> &Fill, const std::function<bool(QObject *)> &Save);
    void closeWrite();
};

// The first reference element owned by Component (the component itself when it is one); null
// when there is none, or "GetElement: искомый объект типа tzvRefElement не найден" when Required.
TzvRefElement *GetElement(QObject *Component, bool Required);
