/*
 * Lets the user pick a dial-up entry, manage it, store its login, dial it and hang up, with
 * failures told in message boxes. Showing the window runs FormShow, which reads entries and active
 * connections afresh; the handlers then act on what SelectedEntry returns or on the current row of
 * the connection tree. After an entry is created, renamed or deleted the list is read again, which
 * also empties the login fields. Progress of a dial comes back through a callback to DialStatus,
 * which updates the status line and the connections.
 */
#include "InternetForm.h"

#include "DialStatus.h"
#include "EntryEditForm.h"
#include "Prompt.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const char* const AppTitle = "Ruz IVE Darezi";

QPushButton* Button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// Builds the two pages and the bottom buttons, then sets the starting state and wires the signals.
// Nothing is asked of IDialup here, so the lists stay empty until the window is first shown.
TInternetForm::TInternetForm(QWidget* parent, IDialup* dialup)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_dialup(dialup)
{
    setObjectName("InternetForm");
    setWindowTitle("Ror Adidovez Idevuv");

    m_pages = new QTabWidget(this);
    m_pages->setObjectName("PageControl");

    // General
    auto* general = new QWidget;
    general->setObjectName("GeneralPage");
    auto* select = new QLabel("Select Internet connection", general);
    m_entries = new QListWidget(general);
    m_entries->setObjectName("lstEntries");
    m_entries->setMinimumSize(270, 110);
    m_create = Button(general, "btnCreateEntry", "Create");
    m_edit = Button(general, "btnEditEntry", "Edit");
    m_rename = Button(general, "btnRenameEntry", "Rename");
    m_delete = Button(general, "btnDeleteEntry", "Delete");
    m_connections = new QTreeWidget(general);
    m_connections->setObjectName("lvConnections");
    m_connections->setRootIsDecorated(false);
    m_connections->setHeaderLabels({"Connection", "Device type", "Device", "Status"});
    m_connections->setMinimumHeight(90);
    m_connections->header()->resizeSection(0, 110);
    m_connections->header()->resizeSection(1, 75);
    m_connections->header()->resizeSection(2, 55);
    auto* statusCaption = new QLabel("Status:", general);
    m_status = new QLabel(general);
    m_status->setObjectName("lblStatus");
    m_status->setMinimumWidth(280);

    auto* entryButtons = new QVBoxLayout;
    for (QPushButton* b : {m_create, m_edit, m_rename, m_delete})
        entryButtons->addWidget(b);
    entryButtons->addStretch();
    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(m_entries, 1);
    entryRow->addLayout(entryButtons);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(statusCaption);
    statusRow->addWidget(m_status, 1);
    auto* g = new QVBoxLayout(general);
    g->addWidget(select);
    g->addLayout(entryRow);
    g->addWidget(m_connections);
    g->addLayout(statusRow);
    m_pages->addTab(general, "General");

    // Login
    auto* login = new QWidget;
    login->setObjectName("LoginPage");
    m_selected = new QLabel("Selected entry", login);
    m_selected->setObjectName("grpSelectedEntry");
    m_user = new QLineEdit(login);
    m_user->setObjectName("txtUserName");
    m_password = new QLineEdit(login);
    m_password->setObjectName("txtPassword");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet("lineedit-password-character: 64");
    m_getParams = Button(login, "btnGetParams", "Get params");
    m_setParams = Button(login, "btnSetParams", "Set params");
    auto* fields = new QGridLayout;
    auto* userLabel = new QLabel("&Username", login);
    userLabel->setBuddy(m_user);
    auto* passLabel = new QLabel("&Password", login);
    passLabel->setBuddy(m_password);
    fields->addWidget(userLabel, 0, 0);
    fields->addWidget(m_user, 0, 1);
    fields->addWidget(passLabel, 1, 0);
    fields->addWidget(m_password, 1, 1);
    auto* paramButtons = new QHBoxLayout;
    paramButtons->addStretch();
    paramButtons->addWidget(m_getParams);
    paramButtons->addWidget(m_setParams);
    auto* l = new QVBoxLayout(login);
    l->addWidget(m_selected);
    l->addLayout(fields);
    l->addLayout(paramButtons);
    l->addStretch();
    m_pages->addTab(login, "Login");

    m_dial = Button(this, "DialButton", "Dial");
    m_hangup = Button(this, "btnHangup", "Hang Up");
    auto* exitButton = Button(this, "ExitButton", "Exit");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_dial);
    bottom->addWidget(m_hangup);
    bottom->addWidget(exitButton);
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_pages);
    v->addLayout(bottom);
    v->setSizeConstraint(QLayout::SetFixedSize); // fixed border

    // Create is left out because it needs no entry. Edit, Rename, Delete and Get params are
    // enabled by btnGetEntriesClick once there is an entry, Dial and Set params by
    // txtUserNameChange, and Hang Up by RefreshConnections.
    for (QPushButton* b : {m_edit, m_rename, m_delete, m_getParams, m_setParams, m_dial, m_hangup})
        b->setEnabled(false);

    // btnHangupClick starts this timer, so the connections are read again 1000 ms, one second,
    // after a hang-up was accepted. It fires once per start, and a further hang-up within that
    // second starts the wait anew.
    m_afterHangup = new QTimer(this);
    m_afterHangup->setObjectName("HangupTimer");
    m_afterHangup->setSingleShot(true);
    m_afterHangup->setInterval(1000);
    connect(m_afterHangup, &QTimer::timeout, this, [this] { btnActiveConnClick(); });

    // The selection signal also covers the arrow keys and a setCurrentRow from code, which a click
    // signal would miss.
    connect(m_entries, &QListWidget::itemSelectionChanged, this, [this] { lstEntriesClick(); });
    connect(m_create, &QPushButton::clicked, this, [this] { btnCreateEntryClick(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { btnEditEntryClick(); });
    connect(m_rename, &QPushButton::clicked, this, [this] { btnRenameEntryClick(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { btnDeleteEntryClick(); });
    connect(m_getParams, &QPushButton::clicked, this, [this] { btnGetParamsClick(); });
    connect(m_setParams, &QPushButton::clicked, this, [this] { btnSetParamsClick(); });
    // textChanged fires for clear() and setText() too, so the state of Dial follows the field when
    // code fills or empties it, as btnGetParamsClick does.
    connect(m_user, &QLineEdit::textChanged, this, [this] { txtUserNameChange(); });
    connect(m_dial, &QPushButton::clicked, this, [this] { btnDialEntryClick(); });
    connect(m_hangup, &QPushButton::clicked, this, [this] { btnHangupClick(); });
    connect(exitButton, &QPushButton::clicked, this, [this] { ExitButtonClick(); });
}

// The main window owns the form as its child. The form is also the context object of both
// connections, so they end with it and a later trigger cannot reach a deleted window.
TInternetForm* TInternetForm::Attach(QWidget& mainWindow, QAction& connectAction, QAction& disconnectAction)
{
    auto* form = new TInternetForm(&mainWindow);
    connectAction.setCheckable(true);
    disconnectAction.setCheckable(true);
    QObject::connect(&connectAction, &QAction::triggered, form, [form] { form->InternetButtonClick(); });
    QObject::connect(&disconnectAction, &QAction::triggered, form, [form] { form->HangUpButtonClick(); });
    return form;
}

IDialup& TInternetForm::Dialup() const { return m_dialup ? *m_dialup : IDialup::Instance(); }

// An item can be current without being selected, for instance after Ctrl+click takes the selection
// away. Both are tested, so callers get an empty string unless an entry is visibly chosen.
QString TInternetForm::SelectedEntry() const
{
    const QListWidgetItem* item = m_entries->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void TInternetForm::Message(const QString& text) { IPrompt::Instance().MessageBox(text, "Error!", mbOk, miInformation); }

// The status line has room for one line, so it takes the text up to the first line break, in red,
// while the message box shows the whole text with the instructions.
void TInternetForm::NoService()
{
    const QString text = NoServiceText();
    m_status->setText(text.section('\n', 0, 0));
    QPalette pal = m_status->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    m_status->setPalette(pal);
    Message(text);
}

QString TInternetForm::NoServiceText()
{
    return QStringLiteral("NetworkManager is not running, so there are no dial-up connections to list or dial.\n"
                          "Install the package network-manager and start the service:\n"
                          "    systemctl start NetworkManager\n"
                          "then open this window again.");
}

// show() leads to FormShow when the window was hidden. When it is already open, the other two
// calls just bring it to the front and the typed login stays as it is.
void TInternetForm::InternetButtonClick()
{
    show();
    raise();
    activateWindow();
}

// RefreshConnections makes the first connection current, so with several active ones this command
// hangs up the one listed first. The refresh is quiet because a failure leaves the tree empty and
// is then told by the message below.
void TInternetForm::HangUpButtonClick()
{
    // The list may be stale, or the window never shown: look again first.
    RefreshConnections(true);
    if (!m_connections->currentItem()) {
        Message("No internet connection");
        return;
    }
    btnHangupClick();
}

void TInternetForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

// Runs at every showing, so the window starts on the General page with fresh lists. The centring
// comes last and uses the window's own size.
void TInternetForm::FormShow()
{
    m_pages->setCurrentIndex(0);
    if (m_entries->count() > 0)
        m_entries->setCurrentRow(0);
    btnGetEntriesClick();
    btnActiveConnClick();
    if (const QWidget* p = parentWidget()) {
        const QRect r = p->window()->geometry();
        // A main window at left 100 and 800 wide with a dialog 400 wide gives 100 + (800 - 400) /
        // 2 = 300.
        QPoint pos(r.left() + (r.width() - width()) / 2, r.top() + (r.height() - height()) / 2);
        // Over a small main window near the screen's edge the title bar
        // stays within reach.
        if (const QScreen* s = screen()) {
            const QRect a = s->availableGeometry();
            // With an available area from 0 to 1919 and a width of 400, the left edge is held
            // between 0 and 1519. If the dialog is wider than the area, qMax lifts the upper bound
            // to the left edge; qBound needs a minimum no greater than its maximum, and the window
            // then starts at that edge.
            pos.setX(qBound(a.left(), pos.x(), qMax(a.left(), a.right() - width())));
            pos.setY(qBound(a.top(), pos.y(), qMax(a.top(), a.bottom() - height())));
        }
        move(pos);
    }
}

// Rebuilds the list from IDialup and selects its first entry. What was typed on the Login page is
// lost, so callers use this only when the names may have changed.
void TInternetForm::btnGetEntriesClick()
{
    m_edit->setEnabled(false);
    m_getParams->setEnabled(false);
    // The user name is cleared before the list. Its change signal then finds the old entry still
    // selected and disables Dial and Set params; with the list emptied first, txtUserNameChange
    // would return early and leave them enabled.
    m_user->clear();
    m_password->clear();
    m_entries->clear();
    QStringList names;
    // Any result other than 0 is an error and leaves the list empty. A missing service gets its
    // own text, since the user can do something about it.
    if (const int err = Dialup().EnumEntries(names)) {
        if (err == deNoService)
            NoService();
        else
            Message("Internet connections enum failed.");
        return;
    }
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, m_entries);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    if (m_entries->count() > 0) {
        m_entries->setCurrentRow(0);
        // Called directly as well, so the label and buttons are right without relying on the
        // selection signal. Running it twice gives the same result.
        lstEntriesClick();
        for (QPushButton* b : {m_edit, m_rename, m_delete, m_getParams})
            b->setEnabled(true);
    }
}

void TInternetForm::lstEntriesClick()
{
    // The label names the entry the buttons act on.
    const QString name = SelectedEntry();
    m_selected->setText(name.isEmpty() ? QStringLiteral("Selected entry") : "Selected entry: " + name);
    txtUserNameChange();
}

// The desktop's editor is preferred, and an empty name asks it for a new entry. Otherwise the
// program's own form collects the values and CreateEntry stores them; cancelling that form changes
// nothing.
void TInternetForm::btnCreateEntryClick()
{
    IDialup& d = Dialup();
    if (d.HasEntryEditor()) {
        if (d.OpenEntryEditor(QString()) != 0) {
            Message("Create phone book failed.");
        } else {
            btnGetEntriesClick();
            RefreshWhenEditorSaves();
        }
        return;
    }
    TEntryEditForm dlg(this);
    if (IPrompt::Instance().ExecModal(dlg) != QDialog::Accepted)
        return;
    if (d.CreateEntry(dlg.Entry()) != 0)
        Message("Create phone book failed.");
    else
        btnGetEntriesClick();
}

// Follows the same two ways as btnCreateEntryClick, but the own form is first filled from the
// stored entry, and it is not opened if that entry cannot be read.
void TInternetForm::btnEditEntryClick()
{
    const QString name = SelectedEntry();
    if (name.isEmpty())
        return;
    IDialup& d = Dialup();
    if (d.HasEntryEditor()) {
        if (d.OpenEntryEditor(name) != 0)
            Message("Edit phonebook failed.");
        else
            RefreshWhenEditorSaves();
        return;
    }
    TDialEntry entry;
    if (d.GetEntry(name, entry) != 0) {
        Message("Edit phonebook failed.");
        return;
    }
    TEntryEditForm dlg(this);
    dlg.SetEntry(entry);
    if (IPrompt::Instance().ExecModal(dlg) != QDialog::Accepted)
        return;
    const TDialEntry changed = dlg.Entry();
    // The entry is addressed by its old name, as the form may have changed it. The list shows
    // names alone, so it is read again only after a rename; for other changes a refresh would
    // needlessly empty the login fields.
    if (d.SetEntry(name, changed) != 0)
        Message("Edit phonebook failed.");
    else if (changed.Name != name)
        btnGetEntriesClick();
}

void TInternetForm::RefreshWhenEditorSaves()
{
    // The desktop's editor runs on its own; the list is read again when it
    // has stored its first change.
    IDialup& d = Dialup();
    // The hook sits in the IDialup object and may be called after this window is gone, so it holds
    // a guarded pointer instead of this. A new call replaces a hook still waiting from an earlier
    // one.
    QPointer<TInternetForm> self(this);
    // The hook removes itself first, so it serves one change. The refresh is queued to run from
    // the event loop, after the notification has returned. A hidden window is skipped because
    // FormShow reads the entries at the next showing.
    d.OnEntriesChanged = [self, &d] {
        const QPointer<TInternetForm> form = self; // the hook is gone after the next line
        d.OnEntriesChanged = nullptr;
        if (form && form->isVisible())
            QMetaObject::invokeMethod(
                form, [form] { form->btnGetEntriesClick(); }, Qt::QueuedConnection);
    };
}

void TInternetForm::btnRenameEntryClick()
{
    const QString name = SelectedEntry();
    if (name.isEmpty())
        return;
    // The box starts with the present name. Cancelling and an empty answer both end without a
    // message, while a name that ValidEntryName rejects is explained before the backend is asked.
    QString answer = name;
    if (!IPrompt::Instance().InputBox("Rename entry", "Enter new entry name", answer) || answer.isEmpty())
        return;
    if (!IDialup::ValidEntryName(answer)) {
        Message("Rename failed: the name must not hold a line break or \"/\".");
        return;
    }
    if (Dialup().RenameEntry(name, answer) != 0)
        Message("Rename failed.");
    else
        btnGetEntriesClick();
}

void TInternetForm::btnDeleteEntryClick()
{
    const QString name = SelectedEntry();
    if (name.isEmpty())
        return;
    if (IPrompt::Instance().MessageBox(name + " connection will be removed: Are you sure?", AppTitle, mbYesNo,
                                       miWarning) != mrYes)
        return;
    if (Dialup().DeleteEntry(name) != 0)
        Message("Delete failed.");
    else
        btnGetEntriesClick();
}

// Both fields are emptied first, so after a failure no login of another entry remains. Setting the
// user name enables Dial through the change signal; the password field stays empty when none is
// stored.
void TInternetForm::btnGetParamsClick()
{
    m_user->clear();
    m_password->clear();
    TDialParams params;
    params.EntryName = SelectedEntry();
    bool passwordStored = false;
    IDialup& d = Dialup();
    if (const int err = d.GetEntryDialParams(params, passwordStored)) {
        Message("Get dial params failed: " + d.ErrorText(err));
        return;
    }
    m_user->setText(params.UserName);
    if (passwordStored)
        m_password->setText(params.Password);
}

// The fields are saved as they stand, an empty password included. The question names the entry
// because the selection is made on the other page.
void TInternetForm::btnSetParamsClick()
{
    const QString name = SelectedEntry();
    if (IPrompt::Instance().MessageBox("Save parameters for entry " + name + "?", windowTitle(), mbYesNo,
                                       miWarning) != mrYes)
        return;
    if (Dialup().SetEntryDialParams({name, m_user->text(), m_password->text()}) != 0)
        Message("Set dial params failed.");
}

// Dial and Set params share one condition: a user name that is not empty. Without a selected entry
// they keep their present state.
void TInternetForm::txtUserNameChange()
{
    if (SelectedEntry().isEmpty())
        return;
    m_dial->setEnabled(!m_user->text().isEmpty());
    m_setParams->setEnabled(m_dial->isEnabled());
}

// Dials with the typed values, not the stored ones; those are read only to decide whether to ask
// about saving.
void TInternetForm::btnDialEntryClick()
{
    const TDialParams typed{SelectedEntry(), m_user->text(), m_password->text()};
    if (typed.EntryName.isEmpty())
        return;
    IDialup& d = Dialup();
    // Other values than the stored ones: saved first when the user says so,
    // else they serve this connection only.
    TDialParams stored{typed.EntryName, {}, {}};
    bool passwordStored = false;
    const bool known = d.GetEntryDialParams(stored, passwordStored) == 0;
    // An empty password field does not count as a difference. With "ann" and "x" stored, typing
    // "ann" and no password dials without a question, while "ann" with "y", or another user name,
    // asks. If the stored values cannot be read, the question is asked as well.
    const bool differs = !known || typed.UserName != stored.UserName ||
                         (!typed.Password.isEmpty() && (!passwordStored || typed.Password != stored.Password));
    if (differs) {
        const TMsgResult answer = IPrompt::Instance().MessageBox(
            "The user name or password differ from those saved for \"" + typed.EntryName +
                "\".\nSave them for this entry before dialling?\n\n"
                "Yes: save them and dial. No: dial with them this time only.",
            windowTitle(), mbYesNoCancel, miQuestion);
        if (answer == mrYes) {
            if (d.SetEntryDialParams(typed) != 0) {
                Message("Set dial params failed.");
                return;
            }
        } else if (answer != mrNo) {
            return;
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Progress can arrive after the window has been destroyed, so the callback checks a guarded
    // pointer. The returned handle is not kept, since hanging up uses the handles listed by
    // RefreshConnections.
    QPointer<TInternetForm> self(this);
    QString handle;
    const int err = d.Dial(typed,
                           [self](int state, int error) {
                               if (self)
                                   self->DialStatus(state, error);
                           },
                           handle);
    // The normal cursor is back before the error box opens, so the user does not answer it under a
    // wait cursor.
    QApplication::restoreOverrideCursor();
    if (err != 0)
        Message("Dial failed: " + d.ErrorText(err));
}

// Called for each progress step of a dial. Errors are red and other states blue, and the refresh
// is quiet so that repeated steps do not pile up message boxes.
void TInternetForm::DialStatus(int state, int error)
{
    m_status->setText(DialStatusText(Dialup(), state, error));
    QPalette pal = m_status->palette();
    pal.setColor(QPalette::WindowText, error != 0 ? Qt::red : Qt::blue);
    m_status->setPalette(pal);
    RefreshConnections(true);
}

void TInternetForm::btnActiveConnClick() { RefreshConnections(false); }

// Rebuilds the tree and makes its first row current, so a row the user had picked is not kept.
// Hang Up is disabled up front and stays so after a failure or with an empty list.
void TInternetForm::RefreshConnections(bool quietly)
{
    m_hangup->setEnabled(false);
    m_connections->clear();
    IDialup& d = Dialup();
    QList<TDialConnection> list;
    if (const int err = d.EnumConnections(list)) {
        // Without the service the entries' refresh has said so already.
        if (!quietly && err != deNoService)
            Message("Enum connections failed.");
        return;
    }
    for (const TDialConnection& c : list) {
        // The starting values -1 and 0 are what the row's text is made from if GetConnectStatus
        // fills in nothing; its result does not stop the listing.
        int state = -1, error = 0;
        d.GetConnectStatus(c.Handle, state, error);
        auto* item = new QTreeWidgetItem(m_connections, {c.EntryName, c.DeviceType, c.DeviceName,
                                                         DialStatusText(d, state, error)});
        // The handle travels hidden in the first column, where btnHangupClick reads it. The
        // visible name is not used to find the connection.
        item->setData(0, Qt::UserRole, c.Handle);
    }
    if (m_connections->topLevelItemCount() > 0) {
        m_connections->setCurrentItem(m_connections->topLevelItem(0));
        m_hangup->setEnabled(true);
    }
}

void TInternetForm::btnHangupClick()
{
    const QTreeWidgetItem* item = m_connections->currentItem();
    if (!item)
        return;
    if (Dialup().HangUp(item->data(0, Qt::UserRole).toString()) != 0) {
        Message("Hang Up failed.");
        return;
    }
    // Reached only when HangUp reported success; the row stays in the tree until the timer's
    // refresh.
    m_afterHangup->start();
}

void TInternetForm::ExitButtonClick() { close(); }
