/*
 * Builds the scheduler's dialogs for choosing servers, editing a collection, editing a task,
 * picking remote files, answering a question and choosing a collection. A caller fills a dialog
 * from a record or a list, runs it, and then asks it for the result, so the controls hold the
 * edits in between. Combo box positions double as the period and action enumerations, so their
 * item order must follow those. Texts are cut to the file's field size when they are written to a
 * record, which keeps memory and disk equal. Data from the rest of the program comes through
 * callbacks, which are tested before they are called.
 */
#include "ScheduleDialogs.h"

#include "Dialup.h"
#include "Prompt.h"
#include "ScheduleTiming.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Returns the widget it was given with its exact type, so a control can be created and named
// inside a constructor's initializer list.
template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(name);
    return w;
}

// `owner` is the context of the connection: once it is destroyed, `run` is not called any more,
// which matters because the callers capture their `this`.
QPushButton* Button(const char* name, const QString& text, QWidget* owner, std::function<void()> run)
{
    auto* b = Named(new QPushButton(text), name);
    b->setToolTip(text);
    // Enter in a dialog means its OK button, never the button that happens to hold the focus.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, owner, [run] { run(); });
    return b;
}

// OK (default), Cancel and, when help is given, "Help" along the bottom.
QDialogButtonBox* Buttons(QDialog* d, std::function<void()> help = {})
{
    // The box has no parent yet; the layout it is added to hands it to the dialog.
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->button(QDialogButtonBox::Ok)->setObjectName("OkButton");
    box->button(QDialogButtonBox::Ok)->setDefault(true);
    box->button(QDialogButtonBox::Cancel)->setObjectName("CancelButton");
    // An empty function means no Help button. Help has its own role, so pressing it neither
    // accepts nor rejects and the dialog stays open.
    if (help)
        QObject::connect(box->addButton("Help", QDialogButtonBox::HelpRole), &QPushButton::clicked, d,
                         [help] { help(); });
    // accept() is virtual, so a dialog that overrides it, as TNewTaskForm does, gets to check its
    // input before OK closes the window.
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

// Uses the dialog's size at the time of the call, so it belongs after any resizing. A dialog 340
// wide over a parent window 400 wide at left 100 goes to 100 + 60 / 2 = 130. Without a parent
// nothing moves.
void Centre(QDialog& d)
{
    if (const QWidget* p = d.parentWidget()) {
        const QRect r = p->window()->geometry();
        d.move(r.left() + (r.width() - d.width()) / 2, r.top() + (r.height() - d.height()) / 2);
    }
}

// The position in this list is stored as the task's action, so the order must match TTaskAction.
const QStringList kActions = {"Download", "Upload", "Delete", "Rename"};

} // namespace

// ---------------------------------------------------------------- server chooser

TSelectServerForm::TSelectServerForm(QWidget* parent)
    : QDialog(parent)
    , m_pages(new QTabWidget)
    , m_serversTree(Named(new QTreeWidget, "ServersTree"))
    , m_needInternet(Named(new QCheckBox("Need internet connection to server"), "cbNeedInternet"))
    , m_entries(Named(new QListWidget, "lstEntries"))
{
    setObjectName("SelectServerForm");
    setWindowTitle("Select Server");
    m_serversTree->setHeaderHidden(true);
    m_serversTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* servers = new QWidget;
    auto* sl = new QVBoxLayout(servers);
    sl->addWidget(new QLabel("Select server"));
    sl->addWidget(m_serversTree);
    auto* conn = new QWidget;
    auto* cl = new QVBoxLayout(conn);
    cl->addWidget(new QLabel("Internet connection"));
    cl->addWidget(m_needInternet);
    cl->addWidget(new QLabel("Select dial-up connection to this server"));
    cl->addWidget(m_entries);
    // toggled is sent only when the state changes, so the starting state that goes with an
    // unticked box is set by hand.
    m_entries->setEnabled(false);
    connect(m_needInternet, &QCheckBox::toggled, m_entries, &QWidget::setEnabled);
    m_pages->addTab(servers, "Servers");
    m_pages->addTab(conn, "Connection");
    auto* top = new QVBoxLayout(this);
    top->addWidget(m_pages);
    top->addWidget(Buttons(this));
    resize(340, 360);
}

// Groups become top-level nodes and servers their children; Chosen relies on these two levels to
// tell a server from a group.
void TSelectServerForm::Prepare(const TServerGroups& groups)
{
    m_serversTree->clear();
    for (const auto& [group, servers] : groups) {
        auto* g = new QTreeWidgetItem(m_serversTree, {group});
        for (const QString& s : servers)
            new QTreeWidgetItem(g, {s});
    }
    m_serversTree->expandAll();
    m_pages->setCurrentIndex(0);
    m_entries->clear();
    QStringList names;
    // Without NetworkManager there is nothing to offer: the list stays empty
    // quietly (the dialer window is where that is explained).
    const int err = IDialup::Instance().EnumEntries(names);
    // Even after a failed listing the dialog goes on, since a server can be chosen without a
    // dial-up connection.
    if (err != 0 && err != deNoService)
        IPrompt::Instance().MessageBox("Internet connections enum failed.", QString());
    m_entries->addItems(names);
    // The first connection is preselected, so ticking the box is enough to have one chosen.
    if (m_entries->count() > 0)
        m_entries->setCurrentRow(0);
    Centre(*this);
}

bool TSelectServerForm::Chosen(TServerListEntry& out) const
{
    const QTreeWidgetItem* node = m_serversTree->currentItem();
    // A node without a parent is a group, which cannot be chosen. The user is told, and `out`
    // stays untouched.
    if (!node || !node->parent()) {
        IPrompt::Instance().MessageBox("Server have no selected!", "Error", mbOk, miWarning);
        return false;
    }
    out.Group = node->parent()->text(0);
    out.Server = node->text(0);
    // A dial-up name needs both the tick and a current row; otherwise it is empty, which stands
    // for no dialling.
    out.Dialup = m_needInternet->isChecked() && m_entries->currentItem() ? m_entries->currentItem()->text()
                                                                          : QString();
    return true;
}

// ---------------------------------------------------------------- collection dialog

TNewScheduleCollectForm::TNewScheduleCollectForm(QWidget* parent)
    : QDialog(parent)
    , m_pages(new QTabWidget)
    , m_nameEdit(Named(new QLineEdit, "NameEdit"))
    , m_serversList(Named(new QTreeWidget, "ServersList"))
    , m_enabledCB(Named(new QCheckBox("Enabled"), "EnabledCB"))
    , m_deleteCB(Named(new QCheckBox("Delete when collection finished"), "DeleteCB"))
    , m_everyCB(Named(new QComboBox, "EveryCB"))
    , m_dateEdit(Named(new QDateEdit, "DateEdit"))
    , m_timeEdit(Named(new QTimeEdit, "TimeEdit"))
    , m_daysPanel(Named(new QWidget, "DaysPanel"))
    , m_weeklyPanel(Named(new QWidget, "WeeklyPanel"))
    , m_monthlyPanel(Named(new QWidget, "MonthlyPanel"))
    , m_everyDayEdit(Named(new QSpinBox, "EveryDayEdit"))
    , m_dayOfMonthEdit(Named(new QSpinBox, "DayOfMonthEdit"))
{
    setObjectName("NewScheduleCollectForm");
    setWindowTitle("Schedule Collection Settings");
    m_serversList->setColumnCount(2);
    m_serversList->setHeaderLabels({"Server", "Connection"});
    m_serversList->setColumnWidth(0, 150);
    m_serversList->setRootIsDecorated(false);

    auto* options = new QWidget;
    auto* ol = new QVBoxLayout(options);
    auto* nameRow = new QFormLayout;
    nameRow->addRow("Name", m_nameEdit);
    ol->addLayout(nameRow);
    ol->addWidget(m_serversList);
    auto* serverButtons = new QHBoxLayout;
    serverButtons->addWidget(Button("AddServerButton", "Add server", this, [this] { SelectServerButtonClick(); }));
    serverButtons->addWidget(Button("DelServerButton", "Delete server", this, [this] { DelServerButtonClick(); }));
    serverButtons->addStretch();
    ol->addLayout(serverButtons);
    ol->addWidget(m_enabledCB);
    ol->addWidget(m_deleteCB);

    auto* schedule = new QWidget;
    auto* sl = new QFormLayout(schedule);
    // The order must match TSchedulePeriod, because the index is stored as the period.
    m_everyCB->addItems({"Once", "Daily", "Weekly", "Monthly"});
    connect(m_everyCB, &QComboBox::currentIndexChanged, this, [this] { EveryCBChange(); });
    m_dateEdit->setCalendarPopup(true);
    m_timeEdit->setDisplayFormat("HH:mm:ss");
    sl->addRow("Schedule every", m_everyCB);
    sl->addRow("Start Date", m_dateEdit);
    sl->addRow("Time:", m_timeEdit);
    // Both numbers have the limits 1 to 31 that the file reader demands, so a value entered here
    // is not refused on the next load.
    for (QSpinBox* s : {m_everyDayEdit, m_dayOfMonthEdit}) {
        s->setRange(1, 31);
        s->setValue(1);
    }
    auto* dl = new QHBoxLayout(m_daysPanel);
    dl->addWidget(new QLabel("Every"));
    dl->addWidget(m_everyDayEdit);
    dl->addWidget(new QLabel("Day(s)"));
    dl->addStretch();
    auto* wl = new QGridLayout(m_weeklyPanel);
    // The empty first name lets the index be the weekday number, 1 for Sunday to 7 for Saturday,
    // as in WeekDays.
    const char* dayNames[] = {"", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int d = 1; d <= 7; ++d) {
        m_days[d] = new QCheckBox(dayNames[d]);
        m_days[d]->setObjectName(QString("Day%1").arg(d));
        // Four boxes to a row: Wednesday (4) is in row 0, column 3, and Saturday (7) in row 1,
        // column 2.
        wl->addWidget(m_days[d], (d - 1) / 4, (d - 1) % 4);
    }
    auto* ml = new QHBoxLayout(m_monthlyPanel);
    ml->addWidget(new QLabel("Day"));
    ml->addWidget(m_dayOfMonthEdit);
    ml->addWidget(new QLabel("of the month"));
    ml->addStretch();
    sl->addRow(m_daysPanel);
    sl->addRow(m_weeklyPanel);
    sl->addRow(m_monthlyPanel);

    m_pages->addTab(options, "Collection options");
    m_pages->addTab(schedule, "Schedule");
    auto* top = new QVBoxLayout(this);
    top->addWidget(m_pages);
    // OnHelp is looked up at the time of the click, so it may be assigned after the dialog is
    // built.
    top->addWidget(Buttons(this, [this] {
        if (OnHelp)
            OnHelp(52);
    }));
    setFixedSize(420, 380);
    // The period box already had its first item before the signal was connected to anything
    // visible, so the panels are matched to it once here.
    EveryCBChange();
}

void TNewScheduleCollectForm::showEvent(QShowEvent* e)
{
    // The dialog object can be shown more than once, so the page left open last time is put back
    // to the first.
    m_pages->setCurrentIndex(0);
    EveryCBChange();
    Centre(*this);
    QDialog::showEvent(e);
    m_nameEdit->setFocus(); // typing starts in the name
}

// Shows the one panel that belongs to the chosen period; "Once" has none. Hidden panels keep their
// values, and ToRecord stores those too.
void TNewScheduleCollectForm::EveryCBChange()
{
    const int p = m_everyCB->currentIndex();
    m_daysPanel->setVisible(p == spDaily);
    m_weeklyPanel->setVisible(p == spWeekly);
    m_monthlyPanel->setVisible(p == spMonthly);
}

void TNewScheduleCollectForm::SelectServerButtonClick()
{
    // Made for each use: its tree shares the name "ServersTree" with the site
    // manager's, which must stay the only one while the chooser is closed.
    TSelectServerForm chooser(this);
    // Without a callback the chooser opens with an empty tree.
    chooser.Prepare(ServerGroups ? ServerGroups() : TServerGroups{});
    if (IPrompt::Instance().ExecModal(chooser) != QDialog::Accepted)
        return;
    TServerListEntry e;
    // Chosen has already told the user what is missing, so the list simply stays as it was.
    if (!chooser.Chosen(e))
        return;
    // The row keeps server and connection in separate columns; ToRecord joins them again with the
    // double backslash.
    new QTreeWidgetItem(m_serversList, {e.Group + '\\' + e.Server, e.Dialup});
}

void TNewScheduleCollectForm::DelServerButtonClick()
{
    QTreeWidgetItem* row = m_serversList->currentItem();
    if (!row) {
        IPrompt::Instance().MessageBox("Select server name for deletion", "Error!");
        return;
    }
    // Deleting the item also takes it out of the tree.
    delete row;
}

// Changes the record it reads: its server list gets the closing ";" if that was missing.
void TNewScheduleCollectForm::FromRecord(TCollectionInfo& c)
{
    m_nameEdit->setText(c.Name);
    c.Servers = ServerList::Completed(c.Servers);
    m_serversList->clear();
    // Splits the text here instead of calling ServerList::Parse, which leaves out entries without
    // a group; this way such an entry still shows up and can be deleted by the user.
    for (const QString& item : c.Servers.split(';', Qt::SkipEmptyParts)) {
        const int dial = int(item.indexOf("\\\\"));
        new QTreeWidgetItem(m_serversList, {dial < 0 ? item : item.left(dial), dial < 0 ? QString() : item.mid(dial + 2)});
    }
    m_enabledCB->setChecked(c.Enabled);
    m_deleteCB->setChecked(c.DeleteWhenFinished);
    // An index outside the four items would leave the box without a choice, so the period is held
    // within 0 to 3.
    m_everyCB->setCurrentIndex(qBound(0, c.Period, 3));
    m_dateEdit->setDate(ScheduleDate::ToDateTime(c.StartDate).date());
    // Only the fraction of StartTime counts; a whole-day part is dropped before the conversion.
    m_timeEdit->setTime(ScheduleDate::ToDateTime(ScheduleDate::TimePart(c.StartTime)).time());
    m_dayOfMonthEdit->setValue(c.DayOfMonth);
    for (int d = 1; d <= 7; ++d)
        m_days[d]->setChecked(c.WeekDays[size_t(d)]);
    m_everyDayEdit->setValue(c.EveryDays);
    EveryCBChange();
}

// Fields that no control shows are kept from the record passed in, so when editing, the caller
// should hand over the existing record and not an empty one.
void TNewScheduleCollectForm::ToRecord(TCollectionInfo& c, QString* note) const
{
    QString servers;
    for (int i = 0; i < m_serversList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_serversList->topLevelItem(i);
        // Builds the same form that FromRecord splits: a row with "main\web1" and "isp" becomes
        // "main\web1\\isp;".
        servers += row->text(0);
        if (!row->text(1).isEmpty())
            servers += "\\\\" + row->text(1);
        servers += ';';
    }
    // Cut gives the text as it would come back from the file, so the record does not change after
    // a save and a load.
    c.Name = ScheduleFile::Cut(m_nameEdit->text());
    c.Servers = ScheduleFile::Cut(servers);
    // The 0 that stands for "never" is passed through; a real time loses its fraction of a second.
    c.LastRun = c.LastRun == 0 ? 0 : ScheduleDate::WholeSeconds(c.LastRun);
    c.Enabled = m_enabledCB->isChecked();
    c.DeleteWhenFinished = m_deleteCB->isChecked();
    c.Period = m_everyCB->currentIndex();
    c.DayOfMonth = m_dayOfMonthEdit->value();
    for (int d = 1; d <= 7; ++d)
        c.WeekDays[size_t(d)] = m_days[d]->isChecked();
    c.EveryDays = m_everyDayEdit->value();
    // Midnight makes StartDate a whole number; the time of day is stored apart in StartTime.
    c.StartDate = ScheduleDate::FromDateTime(QDateTime(m_dateEdit->date(), QTime(0, 0)));
    // The time as a fraction of a day: 06:00:00 is 21600000 / 86400000 = 0.25.
    c.StartTime = m_timeEdit->time().msecsSinceStartOfDay() / 86400000.0;
    // This has to come last, when the record already holds the new period, days, date and time.
    ScheduleTiming::StoreNextRun(c, note);
}

// Sets the date, time, enabled box, period and weekdays; the name, the servers and the remaining
// controls keep what they hold.
void TNewScheduleCollectForm::PresetNew()
{
    // Takes the time from the program's clock, the same source the rest of the schedule code uses
    // through ScheduleDate::Now, and not from the system directly.
    const QDateTime now = ScheduleDate::ToDateTime(ScheduleDate::Now());
    m_dateEdit->setDate(now.date());
    m_timeEdit->setTime(now.time());
    m_enabledCB->setChecked(true);
    m_everyCB->setCurrentIndex(spOnce);
    for (int d = 1; d <= 7; ++d)
        m_days[d]->setChecked(false);
}

// ---------------------------------------------------------------- remote file chooser

TSelectServerFilesForm::TSelectServerFilesForm(QWidget* parent)
    : QDialog(parent), m_files(Named(new QListWidget, "FilesListView"))
{
    setObjectName("SelectServerFilesForm");
    setWindowTitle("Select files on server");
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* pages = new QTabWidget;
    auto* page = new QWidget;
    auto* pl = new QVBoxLayout(page);
    pl->addWidget(new QLabel("Select files"));
    pl->addWidget(m_files);
    pages->addTab(page, "Files on server");
    auto* top = new QVBoxLayout(this);
    top->addWidget(pages);
    top->addWidget(Buttons(this));
    resize(360, 380);
}

void TSelectServerFilesForm::Prepare(const QStringList& names)
{
    // The dialog is reused by the task dialog, so the names of the previous use have to go first.
    m_files->clear();
    m_files->addItems(names);
    Centre(*this);
}

QStringList TSelectServerFilesForm::Selected() const
{
    QStringList out;
    // Walks the list from top to bottom, so the names come back in the order shown and not in the
    // order they were clicked.
    for (int i = 0; i < m_files->count(); ++i)
        if (m_files->item(i)->isSelected())
            out.append(m_files->item(i)->text());
    return out;
}

// ---------------------------------------------------------------- task dialog

TNewTaskForm::TNewTaskForm(QWidget* parent)
    : QDialog(parent)
    , m_pages(new QTabWidget)
    , m_actionCB(Named(new QComboBox, "ActionnCB"))
    , m_orderEdit(Named(new QSpinBox, "OrderEdit"))
    , m_remoteDirEdit(Named(new QLineEdit, "RemoteDirEdit"))
    , m_localFolderEdit(Named(new QLineEdit, "LocalFolderEdit"))
    , m_overwrite(Named(new QRadioButton("Owerwrite files if exist"), "OwerwriteButton"))
    , m_skip(Named(new QRadioButton("Skip action if file exist"), "SkipButton"))
    , m_files(Named(new QListWidget, "FilesListBox"))
    , m_chooser(new TSelectServerFilesForm(this))
{
    setObjectName("NewTaskForm");
    setWindowTitle("Task Settings");
    m_actionCB->addItems(kActions);
    // The order number is for display here; it changes through the table operations, which keep a
    // collection's tasks numbered without gaps.
    m_orderEdit->setReadOnly(true);
    m_orderEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_orderEdit->setRange(0, 1000000);
    // Preset does not touch the two radio buttons, so a newly built dialog starts with overwriting
    // unless FromRecord says otherwise.
    m_overwrite->setChecked(true);
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* options = new QWidget;
    auto* ol = new QFormLayout(options);
    ol->addRow("Action", m_actionCB);
    ol->addRow("Order of Execution", m_orderEdit);
    ol->addRow("Remote folder", m_remoteDirEdit);
    auto* localRow = new QHBoxLayout;
    localRow->addWidget(m_localFolderEdit);
    localRow->addWidget(Button("SelectLocalDirectoryBtn", "...", this, [this] { SelectLocalDirectoryBtnClick(); }));
    ol->addRow("Local folder", localRow);
    ol->addRow(m_overwrite);
    ol->addRow(m_skip);

    auto* files = new QWidget;
    auto* fl = new QVBoxLayout(files);
    fl->addWidget(new QLabel("Task files"));
    auto* box = new QGroupBox("Files list");
    auto* bl = new QVBoxLayout(box);
    bl->addWidget(m_files);
    fl->addWidget(box);
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(Button("AddFileButton", "Add file", this, [this] { AddFileButtonClick(); }));
    fileButtons->addWidget(Button("AddFolderButton", "Add folder", this, [this] { AddFolderButtonClick(); }));
    fileButtons->addWidget(Button("DelFileButton", "Delete", this, [this] { DelFileButtonClick(); }));
    fl->addLayout(fileButtons);

    m_pages->addTab(options, "Collection options");
    m_pages->addTab(files, "Files");
    auto* top = new QVBoxLayout(this);
    top->addWidget(m_pages);
    // As in the collection dialog, the callback is read when Help is pressed and may be set later.
    top->addWidget(Buttons(this, [this] {
        if (OnHelp)
            OnHelp(53);
    }));
    setFixedSize(440, 360);
}

// The index is a TTaskAction value, because the items were added in that order.
int TNewTaskForm::Action() const { return m_actionCB->currentIndex(); }

// Fills everything but the overwrite choice and goes back to the first page. FromRecord uses it
// too and then sets that choice.
void TNewTaskForm::Preset(int action, int order, const QString& remote, const QString& local,
                          const QStringList& files)
{
    m_actionCB->setCurrentIndex(action);
    m_orderEdit->setValue(order);
    m_remoteDirEdit->setText(remote);
    m_localFolderEdit->setText(local);
    m_files->clear();
    m_files->addItems(files);
    m_pages->setCurrentIndex(0);
    Centre(*this);
}

// Ticks one of the two radio buttons and lets Qt clear the other; unticking the checked one of an
// exclusive pair would have no effect.
void TNewTaskForm::FromRecord(const TTaskInfo& t)
{
    Preset(t.Action, t.Order, t.RemoteFolder, t.LocalFolder, t.Files);
    (t.Overwrite ? m_overwrite : m_skip)->setChecked(true);
}

// CollectionIndex has no control here and is left alone, so the caller decides which collection
// the task belongs to.
void TNewTaskForm::ToRecord(TTaskInfo& t) const
{
    t.Action = m_actionCB->currentIndex();
    t.Order = m_orderEdit->value();
    t.RemoteFolder = ScheduleFile::Cut(m_remoteDirEdit->text());
    t.LocalFolder = ScheduleFile::Cut(m_localFolderEdit->text());
    t.Files.clear();
    // The limit is repeated although accept() refuses longer lists, because this method can also
    // be called without passing through OK.
    for (int i = 0; i < m_files->count() && i < TTaskInfo::MaxFiles; ++i)
        t.Files.append(ScheduleFile::Cut(m_files->item(i)->text()));
    t.Overwrite = m_overwrite->isChecked();
}

void TNewTaskForm::accept()
{
    // Checked before closing, so the user can shorten the list instead of losing the entries
    // beyond the 256th.
    if (m_files->count() > TTaskInfo::MaxFiles) {
        IPrompt::Instance().MessageBox(QString("A task can hold at most %1 files and folders; this list has %2. "
                                               "Split it into several tasks.")
                                           .arg(TTaskInfo::MaxFiles)
                                           .arg(m_files->count()),
                                       "Error!");
        // Brings up the Files page, where the list can be shortened, and leaves the dialog open.
        m_pages->setCurrentIndex(1);
        return;
    }
    QDialog::accept();
}

QStringList TNewTaskForm::AskRenames(const QStringList& names)
{
    QStringList out;
    for (const QString& name : names) {
        // The old name is the suggested answer. A name whose question is cancelled is left out and
        // the questions go on; an answered one becomes an entry such as "a.txt=>b.txt".
        QString answer = name;
        if (IPrompt::Instance().InputBox("New file name", "Type new file name for file: " + name, answer))
            out.append(name + "=>" + answer);
    }
    return out;
}

void TNewTaskForm::AddFileButtonClick()
{
    const int action = m_actionCB->currentIndex();
    QStringList chosen;
    // Only an upload takes its files from the local disk. The entries hold bare names without the
    // path; the folder is kept separately in the local folder field.
    if (action == taUpload) {
        for (const QString& path :
             IPrompt::Instance().OpenFileNames("Add file", m_localFolderEdit->text(), "All files (*)"))
            chosen << QFileInfo(path).fileName();
    } else {
        // For the other actions the files are on the server, so the names come from the callback;
        // without one the chooser is empty.
        m_chooser->Prepare(RemoteNames ? RemoteNames() : QStringList());
        if (IPrompt::Instance().ExecModal(*m_chooser) != QDialog::Accepted)
            return;
        chosen = m_chooser->Selected();
        // A rename needs a new name for each file, so the chosen names are turned into "old=>new"
        // entries first.
        if (action == taRename)
            chosen = AskRenames(chosen);
    }
    AddEntries(chosen);
}

// The search also sees entries added earlier in the same loop, so repeats within `entries` are
// dropped too. Case counts: "A.txt" and "a.txt" are two entries.
void TNewTaskForm::AddEntries(const QStringList& entries)
{
    // An entry already in the list is not added again.
    for (const QString& e : entries)
        if (m_files->findItems(e, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
            m_files->addItem(e);
}

void TNewTaskForm::AddFolderButtonClick()
{
    const QString dir = IPrompt::Instance().FolderName("Select directory", m_localFolderEdit->text());
    // An empty answer means no folder was chosen. cleanPath removes a closing slash, without which
    // fileName() of "/data/maps/" would be empty instead of "maps".
    if (!dir.isEmpty())
        AddEntries({QFileInfo(QDir::cleanPath(dir)).fileName()});
}

void TNewTaskForm::SelectLocalDirectoryBtnClick()
{
    const QString dir = IPrompt::Instance().FolderName("Select directory", m_localFolderEdit->text());
    // Without a choice the folder typed so far stays.
    if (!dir.isEmpty())
        m_localFolderEdit->setText(dir);
}

// Deleting an item also takes it off the list widget. selectedItems() returns a separate list, so
// the deletion does not disturb the walk through it.
void TNewTaskForm::DelFileButtonClick() { qDeleteAll(m_files->selectedItems()); }

// ---------------------------------------------------------------- overdue question

TScheduleMessageBox::TScheduleMessageBox(QWidget* parent)
    : QDialog(parent), m_text(Named(new QLabel, "MessageText"))
{
    setObjectName("ScheduleMessageBox");
    setWindowTitle("Information");
    m_text->setWordWrap(true);
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The number becomes the dialog's result, which the caller uses to tell the answers apart.
    // None of the three is 0, the value of QDialog::Rejected.
    const auto add = [&](const char* name, const QString& text, int result) {
        auto* b = Button(name, text, this, [this, result] { done(result); });
        buttons->addWidget(b);
        return b;
    };
    // Button switches auto-default off, so Enter needs a button that is named as the default: Run.
    add("RunButton", "Run", 1)->setDefault(true);
    add("UnableButton", "Unable", 3);
    add("CancelButton", "Cancel", 2);
    auto* top = new QVBoxLayout(this);
    top->addLayout(row);
    top->addLayout(buttons);
    setFixedWidth(420);
}

void TScheduleMessageBox::SetMessageText(const QString& text)
{
    m_text->setText(text);
    // The wrapped text decides the height, so the size is adjusted first and the position worked
    // out from it.
    adjustSize();
    Centre(*this);
}

// ---------------------------------------------------------------- collection chooser

TSelectFTPCollectionForm::TSelectFTPCollectionForm(QWidget* parent)
    : QDialog(parent), m_list(Named(new QListWidget, "CollectionListBox"))
{
    setObjectName("SelectFTPCollectionForm");
    setWindowTitle("FTP connection select");
    auto* pages = new QTabWidget;
    auto* page = new QWidget;
    auto* pl = new QVBoxLayout(page);
    pl->addWidget(new QLabel("Select FTP Collection"));
    pl->addWidget(m_list);
    // The list is filled again after CreateNew whether or not a collection was added, so a new one
    // shows up at once. Refilling also clears the selection.
    pl->addWidget(Button("CreateNewButton", "Create new", this, [this] {
        if (CreateNew)
            CreateNew();
        Fill();
    }), 0, Qt::AlignLeft);
    pages->addTab(page, "FTP Collections");
    auto* top = new QVBoxLayout(this);
    top->addWidget(pages);
    top->addWidget(Buttons(this));
    setFixedSize(320, 320);
}

void TSelectFTPCollectionForm::Fill()
{
    m_list->clear();
    // Without the Names callback the list stays empty, and SelectedName then returns an empty
    // text.
    if (Names)
        m_list->addItems(Names());
    Centre(*this);
}

QString TSelectFTPCollectionForm::SelectedName() const
{
    // A list can have a current row that is not selected, so both are tested; an empty result
    // means the user has picked nothing.
    return m_list->currentItem() && m_list->currentItem()->isSelected() ? m_list->currentItem()->text() : QString();
}
