// The main window's side of the scheduler: what a run may know of the site
// manager and the options, and the Schedule commands that turn a selection
// into a task.

#include "Main.h"

#include "RemotePane.h"

#include "ConfirmDeleteForm.h"
#include "Ftpcli.h"
#include "OptionForm.h"
#include "Prompt.h"
#include "RemoteFileOps.h"
#include "RemoteListModel.h"
#include "RunCollection.h"
#include "ServersFile.h"
#include "Settings.h"
#include "ShedulerUnit.h"
#include "SiteManager.h"
#include "TaskExecutionForm.h"
#include "UrlOpener.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

void TFTPMainForm::WireScheduler()
{
    TSchedulerHost& host = m_shedulerForm->Host;
    host.PrepareRunner = [this](TTaskRunner& runner) {
        runner.AsciiList = AsciiList();
        runner.MailAddress = MailAddress();
        runner.ProxyServer = ProxyServer();
        runner.Reconnect.Tries = m_options.ReconnectTries;
        m_options.ApplyTransferChoices(runner.RuzIveDarezi());
        runner.OnConnected = [this] { PlaySetting("ConnectSound"); };
        // The site manager as it stands now; passwords were unprotected when Servers.dat was read.
        runner.ResolveServer = [this](const QString& group, const QString& server, TTaskServer& out) {
            return ResolveTaskServer(m_siteManager->Nodes(), group, server, out);
        };
    };
    host.ServerGroups = [this] {
        TServerGroups groups;
        for (const TServerNode& n : m_siteManager->Nodes()) {
            if (n.IsServer)
                continue;
            QStringList servers;
            for (const TServerNode& s : n.Children)
                servers << s.Caption;
            groups.append({n.Caption, servers});
        }
        return groups;
    };
    host.RemotePath = [this] { return m_ftp->Connected() ? m_remotePane->PathBoxText() : QString(); };
    host.LocalFolder = [this] { return LocalFolder(); };
    host.RemoteNames = [this] {
        QStringList names;
        for (int r = 0; r < m_serverFiles->RowCount(); ++r)
            names << m_serverFiles->Caption(r);
        return names;
    };
    // The remote delete's confirmation window, borrowed under another caption;
    // its file-type filter has no meaning here.
    host.ConfirmDelete = [this](const QString& caption, const QString& text) {
        TConfirmDeleteForm& form = m_remoteOps->ConfirmDeleteForm();
        const QString ownCaption = form.windowTitle();
        form.setWindowTitle(caption);
        form.StaticText()->setText(text);
        const bool yes = IPrompt::Instance().ExecModal(form) == QDialog::Accepted;
        form.setWindowTitle(ownCaption);
        return yes;
    };
    host.OpenHelp = [](int page) { OpenHelp(page); };
    host.ScansActive = [this] { return m_scheduleTimer->isActive(); };
}

void TFTPMainForm::ShowScheduler()
{
    m_shedulerForm->show();
    m_shedulerForm->raise();
    m_shedulerForm->activateWindow();
}

void TFTPMainForm::ShowTaskExecution()
{
    TTaskExecutionForm& f = m_shedulerForm->ExecutionForm();
    f.showNormal();
    f.raise();
}

// A task made of the selection: remote names for downloads, deletions and
// renames, local names for uploads.
void TFTPMainForm::ScheduleSelection(int action)
{
    QStringList names;
    if (action == taUpload) {
        for (const QString& p : SelectedLocalPaths())
            names << QFileInfo(p).fileName();
    } else {
        for (int r : SelectedRemoteRows())
            names << m_serverFiles->Caption(r);
    }
    m_shedulerForm->ScheduleSelection(action, m_remotePane->PathBoxText(), LocalFolder(), names);
}
