// The main window's session commands: connecting from the server dialog,
// Easy connect and the site manager, disconnecting, the transfer type and
// name case of the "Transfer type" menu, and the shell's own dialogs.

#include "Main.h"

#include "ConnWizardForm.h"
#include "ConnectForm.h"
#include "CustomizeToolbarForm.h"
#include "EasyForm.h"
#include "FtpAddress.h"
#include "Ftpcli.h"
#include "OptionForm.h"
#include "Prompt.h"
#include "SiteManager.h"
#include "AboutForm.h"
#include "TipsOfDayForm.h"

#include <QAction>
#include <QStandardItemModel>

#include <stdexcept>

// Turns the user's connection choices into session calls and keeps the transfer type and name case
// that go with them. The server dialog and Easy connect share one path: Easy connect writes its
// parsed address into the server dialog's fields, and ConnectWithDialogFields reads the fields
// back, sets the modes and starts the session. The type lives in m_mode, while the name case lives
// only in the check marks of its three actions. Commands that open or close the connection end
// with UpdateCommands so the enabled state follows it. The wizard adds a server to the site
// manager without connecting.
void TFTPMainForm::ApplyDialogTransferMode(const TServerInfo& info)
{
    if (info.NameCase == 0)
        m_actions.NoCaseAction->setChecked(true);
    else if (info.NameCase == 1)
        m_actions.UpperCaseAction1->setChecked(true);
    else
        m_actions.LowerCaseAction1->setChecked(true);
    // Type 0 switches automatic choice on and leaves BinaryChecked alone, so the last fixed choice
    // survives; 1 and 2 switch it off and set BinaryChecked to true and false.
    m_mode.Auto = info.TransferType == 0;
    if (info.TransferType == 1)
        m_mode.BinaryChecked = true;
    else if (info.TransferType == 2)
        m_mode.BinaryChecked = false;
}

void TFTPMainForm::ConnectWithDialogFields()
{
    const TServerInfo info = m_siteManager->ReadServerFromDialog();
    TConnectParams p;
    p.HostName = info.HostName;
    p.UserName = info.UserName;
    p.PassWord = info.Password;
    p.RemoteDir = info.RemoteDir;
    p.Port = info.Port;
    p.TransferType = info.TransferType;
    p.Passive = info.Passive;
    p.MultiThreaded = info.MultiThreaded;
    // Mode and check marks are set before ConnectFlow, so whatever asks for the type or the name
    // case during the connection already gets this server's values.
    ApplyDialogTransferMode(info);
    (m_mode.Auto ? m_actions.AutoTransferAction
                 : p.TransferType == 2 ? m_actions.AsciiAction : m_actions.BinaryAction)
        ->setChecked(true);
    m_session->ConnectFlow(p);
    RefreshTransferChecks();
    UpdateCommands();
}

void TFTPMainForm::ConnectButtonClick()
{
    if (IPrompt::Instance().ExecModal(*m_connectForm) == QDialog::Accepted)
        ConnectWithDialogFields();
}

void TFTPMainForm::Easyconnect1Click()
{
    if (IPrompt::Instance().ExecModal(*m_easyForm) != QDialog::Accepted)
        return;
    TFtpAddress a;
    QString why;
    // Only arOk goes on. Both refusals return before the server dialog's fields are touched, so a
    // mistyped address does not overwrite what they hold.
    switch (TFtpAddress::Parse(m_easyForm->Url(), a, &why)) {
    case TFtpAddress::arOk: break;
    case TFtpAddress::arUnknownScheme:
        m_session->RefuseAddress(why);
        return;
    case TFtpAddress::arBadPort:
        IPrompt::Instance().MessageBox("Connection error. Try again. ", ErrorCaption);
        return;
    }
    // A user and password written in the address win over the fields; the
    // scheme goes with the host, as a server's host field holds it.
    TConnectForm& f = *m_connectForm;
    f.SetHostName(a.HostField());
    // User and password are decided separately: an address that has a user but no password takes
    // the user from the address and the password from the Easy connect field.
    f.SetUserName(a.HasUser ? a.User : m_easyForm->UserName());
    f.SetPassword(a.HasPassword ? a.Password : m_easyForm->Password());
    f.SetRemoteDir(a.RemoteDir);
    f.SetPort(a.Port.isEmpty() ? QString("ftp") : a.Port);
    // Type 0 makes ApplyDialogTransferMode turn automatic choice on, whatever fixed type was in
    // use before.
    f.SetTransferType(0);
    f.SetPassive(true); // as new servers are: behind NAT an active connection gets no listing
    f.SetMultiThreaded(true);
    try {
        ConnectWithDialogFields();
    } catch (const std::exception&) {
        IPrompt::Instance().MessageBox("Connection error. Try again. ", ErrorCaption);
    }
}

void TFTPMainForm::QuitButtonClick()
{
    m_session->Disconnect();
    UpdateCommands();
}

void TFTPMainForm::AbortButtonClick()
{
    m_session->AbortConnection();
    UpdateCommands();
}

void TFTPMainForm::ServersTreeDblClick() { m_siteManager->ConnectSelected(); }

// The choice is stored in m_mode before the command goes out, so it stays in force whatever the
// server answers. Clearing Auto matters as much as setting the type, since both are handed to the
// per-file ChooseTransferType.
void TFTPMainForm::ChooseFixedType(bool binary)
{
    m_mode.Auto = false;
    m_mode.BinaryChecked = binary;
    m_ftp->SetBinary(binary);
    m_session->CommandHelper(m_ftp->TypeSet());
}

// The check marks are the only record of the name case, so code that changes it must check one of
// the actions. With neither of the first two checked the answer is lower case.
TNameCase TFTPMainForm::NameCase() const
{
    if (m_actions.NoCaseAction->isChecked())
        return ncNoCase;
    return m_actions.UpperCaseAction1->isChecked() ? ncUpperCase : ncLowerCase;
}

void TFTPMainForm::ChooseTransferType(const QString& fileName)
{
    ::ChooseTransferType(*m_ftp, m_mode, fileName, BinaryList(), AsciiList(),
                         [this](bool ok) { return m_session->CommandHelper(ok); });
}

QStringList TFTPMainForm::BinaryList() const { return m_options.BinaryList; }

QStringList TFTPMainForm::AsciiList() const { return m_options.AsciiList; }

void TFTPMainForm::AddServerWizard()
{
    m_connWizardForm->Clear();
    m_connWizardForm->SetGroups(m_siteManager->FolderCaptions());
    m_connWizardForm->MailAddress = [this] { return MailAddress(); };
    // The folder list is read again after the append, so the wizard offers the new group at once.
    m_connWizardForm->OnNewGroup = [this](const QString& caption) {
        m_siteManager->AppendFolder(caption);
        m_connWizardForm->SetGroups(m_siteManager->FolderCaptions());
    };
    m_connWizardForm->OnFinish = [this](const TConnWizardValues& v) {
        QStandardItemModel* model = m_siteManager->Model();
        QStandardItem* group = nullptr;
        // Takes the first top-level folder with this caption. A server of the same name is passed
        // over, and an empty group name skips the search altogether.
        for (int r = 0; r < model->rowCount() && !group && !v.Group.isEmpty(); ++r)
            if (!TSiteManager::IsServer(model->item(r)) && model->item(r)->text() == v.Group)
                group = model->item(r);
        // Without a group the server goes beside the one selected in the
        // tree (a file may list servers before any folder).
        if (group)
            m_siteManager->Select(group);
        // After Select(group) this is the group itself; otherwise it is whatever the user had
        // selected before. Only when there is neither does the wizard get false and no server is
        // added.
        QStandardItem* at = m_siteManager->Selected();
        if (!at) {
            IPrompt::Instance().MessageBox("Have not selected group", ErrorCaption);
            return false;
        }
        TServerInfo info;
        info.Kind = 1;
        info.Caption = v.Caption;
        info.HostName = v.HostName;
        info.UserName = v.UserName;
        info.Password = v.Password;
        info.Port = "21";
        info.Passive = true; // what servers behind today's routers and firewalls need
        info.MultiThreaded = true;
        m_siteManager->AppendServerAt(at, info);
        return true;
    };
    IPrompt::Instance().ExecModal(*m_connWizardForm);
}

void TFTPMainForm::OptionsActionExecute() { IPrompt::Instance().ExecModal(*m_optionForm); }

void TFTPMainForm::CustomizeActionExecute()
{
    // Made at first use and then kept, with the main window as its parent. It is shown without
    // ExecModal, so the main window can still be used beside it.
    if (!m_customizeForm)
        m_customizeForm = new TCustomizeToolbarForm(ToolBars(), Actions(), this);
    m_customizeForm->show();
    m_customizeForm->raise();
}

void TFTPMainForm::TipsOfDayActionExecute() { IPrompt::Instance().ExecModal(*m_tipsForm); }

void TFTPMainForm::AboutActionExecute() { IPrompt::Instance().ExecModal(*m_aboutForm); }
