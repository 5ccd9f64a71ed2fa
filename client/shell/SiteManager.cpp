/*
 * Keeps the site manager's tree in an item model and edits it through the shared connect form. A
 * server's whole record is stored as data on its item, and an item without such data counts as a
 * folder. Loading fills the model from plain nodes and saving collects them again, so adding,
 * editing and deleting change only the model until SaveServers is called. Connecting copies the
 * selected record into the form and then calls the OnConnect handler.
 */
#include "SiteManager.h"

#include "ConnectForm.h"
#include "Prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTreeView>

namespace {
constexpr int InfoRole = Qt::UserRole + 1;
const QString ErrorCaption = "Error!";

} // namespace

TSiteManager::TSiteManager(QTreeView& tree, TConnectForm& connectForm, QObject* parent)
    : QObject(parent)
    , m_model(new QStandardItemModel(this))
    , m_tree(tree)
    , m_connectForm(connectForm)
{
    // The model must be set before the connect below, because setModel gives the view the
    // selection model whose signal is used. Setting another model later would replace that
    // selection model and lose the connection.
    m_tree.setModel(m_model);
    m_tree.setHeaderHidden(true);
    m_tree.setIndentation(24);
    m_tree.setRootIsDecorated(false);
    m_tree.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree.setExpandsOnDoubleClick(true);
    // With the root decoration off, top-level folders show no expand arrow, so making a folder
    // current opens it.
    connect(m_tree.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) { m_tree.expand(i); });
}

bool TSiteManager::IsServer(const QStandardItem* item)
{
    // A role that was never set gives an invalid QVariant, which is how folders are told apart.
    // Storing InfoRole data on a folder would turn it into a server for all the code here.
    return item && item->data(InfoRole).isValid();
}

TServerInfo TSiteManager::Info(const QStandardItem* item)
{
    return item ? item->data(InfoRole).value<TServerInfo>() : TServerInfo{};
}

QStandardItem* TSiteManager::AppendFolder(const QString& caption)
{
    auto* item = new QStandardItem(QApplication::style()->standardIcon(QStyle::SP_DirIcon), caption);
    item->setEditable(false);
    m_model->appendRow(item);
    return item;
}

QStandardItem* TSiteManager::AppendServer(QStandardItem* parent, const TServerInfo& info)
{
    auto* item = new QStandardItem(QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon), info.Caption);
    item->setEditable(false);
    item->setData(QVariant::fromValue(info), InfoRole);
    // appendRow hands the item over to its parent or to the model, which deletes it later.
    if (parent)
        parent->appendRow(item);
    else
        m_model->appendRow(item);
    return item;
}

void TSiteManager::SetNodes(const std::vector<TServerNode>& nodes)
{
    // Clearing deletes the old items, so item pointers obtained before this call must not be used
    // afterwards.
    m_model->clear();
    for (const TServerNode& top : nodes) {
        if (top.IsServer) {
            AppendServer(nullptr, top.Info);
            continue;
        }
        QStandardItem* folder = AppendFolder(top.Caption);
        // Goes one level deep only: each child of a folder becomes a server item, and anything
        // below that child is not taken over.
        for (const TServerNode& child : top.Children)
            AppendServer(folder, child.Info);
    }
}

std::vector<TServerNode> TSiteManager::Nodes() const
{
    std::vector<TServerNode> out;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QStandardItem* top = m_model->item(r);
        TServerNode node;
        node.Caption = top->text();
        node.IsServer = IsServer(top);
        if (node.IsServer) {
            node.Info = Info(top);
            // The text shown in the tree wins over the caption inside the record, so the two agree
            // in what is saved.
            node.Info.Caption = top->text();
        }
        for (int c = 0; c < top->rowCount(); ++c) {
            TServerNode child;
            child.IsServer = true;
            child.Info = Info(top->child(c));
            child.Info.Caption = top->child(c)->text();
            child.Caption = child.Info.Caption;
            node.Children.push_back(child);
        }
        out.push_back(node);
    }
    return out;
}

void TSiteManager::LoadServers(const QString& path) { SetNodes(ServersFile::Load(path)); }

bool TSiteManager::SaveServers(const QString& path, QString* error) const
{
    return ServersFile::Save(path, Nodes(), error);
}

QStandardItem* TSiteManager::Selected() const
{
    // Goes by the view's current item, not by its set of selected rows; null when nothing is
    // current.
    const QModelIndex i = m_tree.currentIndex();
    return i.isValid() ? m_model->itemFromIndex(i) : nullptr;
}

void TSiteManager::Select(QStandardItem* item)
{
    if (item)
        m_tree.setCurrentIndex(item->index());
}

QStringList TSiteManager::FolderCaptions() const
{
    QStringList out;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (!IsServer(m_model->item(r)))
            out << m_model->item(r)->text();
    return out;
}

// A top-level server whose text equals `folder` does no harm: it has no children, so the inner
// loop finds nothing and the search moves on.
QStandardItem* TSiteManager::FindServer(const QString& folder, const QString& server) const
{
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStandardItem* top = m_model->item(r);
        if (top->text() != folder)
            continue;
        for (int c = 0; c < top->rowCount(); ++c)
            if (top->child(c)->text() == server)
                return top->child(c);
    }
    return nullptr;
}

// Kind and Reserved are not passed to the form, so they cannot come back from it; EditServer
// restores them from the old record.
void TSiteManager::ShowServerInDialog(const TServerInfo& info)
{
    TConnectForm& f = m_connectForm;
    f.SetCaption(info.Caption);
    f.SetHostName(info.HostName);
    f.SetUserName(info.UserName);
    f.SetPassword(info.Password);
    f.SetRemoteDir(info.RemoteDir);
    f.SetPort(info.Port);
    f.SetNameCase(info.NameCase);
    f.SetTransferType(info.TransferType);
    f.SetPassive(info.Passive);
    f.SetMultiThreaded(info.MultiThreaded);
}

TServerInfo TSiteManager::ReadServerFromDialog() const
{
    const TConnectForm& f = m_connectForm;
    TServerInfo info;
    info.Kind = 1;
    info.Caption = f.Caption();
    info.HostName = f.HostName();
    info.UserName = f.UserName();
    info.Password = f.Password();
    info.RemoteDir = f.RemoteDir();
    info.Port = f.Port();
    info.NameCase = f.NameCase();
    info.TransferType = f.TransferType();
    info.Passive = f.Passive();
    info.MultiThreaded = f.MultiThreaded();
    return info;
}

void TSiteManager::NewFolder()
{
    QString name;
    if (IPrompt::Instance().InputBox("New Folder", "Enter new floder name", name))
        AppendFolder(name);
}

int TSiteManager::ExecConnectForm(const QString& okCaption)
{
    m_connectForm.SetOkCaption(okCaption);
    const int r = IPrompt::Instance().ExecModal(m_connectForm);
    // The form is shared, so its button gets the "Connect" caption back however the dialog was
    // closed. Otherwise the next use would still show "Add" or "Save".
    m_connectForm.SetOkCaption("Connect");
    return r;
}

void TSiteManager::AddServer()
{
    QStandardItem* sel = Selected();
    // Checked before the form opens, so nobody fills it in without a place for the new server.
    if (!sel) {
        IPrompt::Instance().MessageBox("Have not selected group", ErrorCaption);
        return;
    }
    if (ExecConnectForm("Add") != QDialog::Accepted)
        return;
    TServerInfo info = ReadServerFromDialog();
    info.Kind = 1;
    info.Reserved = 0;
    AppendServerAt(sel, info);
}

// Picks the parent so that servers never nest. A selected folder takes the new server itself; a
// server inside a folder gives that folder. A server at the top level has no parent, so it is
// first chosen itself and then replaced by null, which appends at the top level. A null selection
// ends there too.
QStandardItem* TSiteManager::AppendServerAt(QStandardItem* selected, const TServerInfo& info)
{
    QStandardItem* parent = selected && selected->parent() ? selected->parent() : selected;
    if (IsServer(parent) && !parent->parent())
        parent = nullptr; // a server at the top level: its sibling
    return AppendServer(parent, info);
}

void TSiteManager::EditServer()
{
    QStandardItem* sel = Selected();
    if (!sel) {
        IPrompt::Instance().MessageBox("Have not selected server", ErrorCaption);
        return;
    }
    if (!IsServer(sel))
        return;
    // A copy of the record, taken before the dialog, since the fields the form lacks are needed
    // again after it.
    const TServerInfo old = Info(sel);
    ShowServerInDialog(old);
    if (ExecConnectForm("Save") != QDialog::Accepted)
        return;
    TServerInfo info = ReadServerFromDialog();
    info.Kind = old.Kind;
    info.Reserved = old.Reserved;
    sel->setData(QVariant::fromValue(info), InfoRole);
    // The text must change together with the record: Nodes takes the caption from the text, so
    // without this line a renamed server would be saved under its old name.
    sel->setText(info.Caption);
}

void TSiteManager::DeleteServer()
{
    QStandardItem* sel = Selected();
    if (!sel) {
        IPrompt::Instance().MessageBox("Have no selected server or folder", ErrorCaption);
        return;
    }
    const QString text = "Do you really want to delete selected server - \"" + sel->text() + "\"";
    if (IPrompt::Instance().MessageBox(text, "Ruz IVE Darezi!", mbOkCancel, miQuestion) != mrOk)
        return;
    // A top-level item has a null parent() and must be removed through the model. Removing a
    // folder deletes its servers with it, and `sel` is dangling after either call.
    if (sel->parent())
        sel->parent()->removeRow(sel->row());
    else
        m_model->removeRow(sel->row());
}

// False means that no server was selected. True means only that the record went into the form and
// OnConnect, if set, was called; it does not tell whether a connection was made.
bool TSiteManager::ConnectSelected()
{
    QStandardItem* sel = Selected();
    if (!sel) {
        IPrompt::Instance().MessageBox("Have not selected server", ErrorCaption);
        return false;
    }
    if (!IsServer(sel))
        return false;
    // The form is filled first, so that the handler finds this server's values in it.
    ShowServerInDialog(Info(sel));
    if (OnConnect)
        OnConnect();
    return true;
}
